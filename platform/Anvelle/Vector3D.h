#pragma once
// A point or direction in three dimensions.

#include <cmath>

class Vector3D {
public:
    Vector3D() = default;
    Vector3D(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}

    double x() const { return m_x; }
    double y() const { return m_y; }
    double z() const { return m_z; }
    double length() const { return std::sqrt(m_x * m_x + m_y * m_y + m_z * m_z); }
    // Scales to length 1; a zero vector stays zero.
    void normalize() {
        const double l = length();
        if (l > 0) {
            m_x /= l;
            m_y /= l;
            m_z /= l;
        }
    }

private:
    double m_x = 0;
    double m_y = 0;
    double m_z = 0;
};
