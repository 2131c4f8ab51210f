#pragma once
// The part of the product configuration shared by every program: the user-interface type
// (0 standard, 1 the partner edition's theme). Set during start-up, read afterwards; no lock.

class QxSystemConfig {
public:
    virtual ~QxSystemConfig() = default;
    int getUserInterfaceType() const { return m_userInterfaceType; }
    void setUserInterfaceType(int type) { m_userInterfaceType = type; }

private:
    int m_userInterfaceType = 0;
};
