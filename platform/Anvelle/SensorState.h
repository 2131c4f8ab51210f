#pragma once
// The values of one sensor group's state: a fixed number of floats, 0 by default.

#include <vector>

class SensorState {
public:
    explicit SensorState(int count) : m_values(count > 0 ? static_cast<std::size_t>(count) : 0) {}

    int size() const { return static_cast<int>(m_values.size()); }
    // Copies the values of other (as many as both hold).
    void copy(const SensorState& other) {
        for (std::size_t i = 0; i < m_values.size() && i < other.m_values.size(); ++i)
            m_values[i] = other.m_values[i];
    }
    void resetToDefault() { m_values.assign(m_values.size(), 0.0f); }
    // False (nothing stored) for an index outside the state.
    bool setValue(int index, float value) {
        if (index < 0 || index >= size()) return false;
        m_values[static_cast<std::size_t>(index)] = value;
        return true;
    }
    // 0 for an index outside the state.
    float getValue(int index) const {
        if (index < 0 || index >= size()) return 0.0f;
        return m_values[static_cast<std::size_t>(index)];
    }

private:
    std::vector<float> m_values;
};
