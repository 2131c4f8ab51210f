#pragma once
// Placement data of native UI elements by layout kind. One item per element id; layout kinds 2
// and 3 have their own arrays, where a kind without a row for an id shares the first kind's
// item. Kind 1 and every other kind use the first array.

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

template <typename Item, typename Row>
class UIDataManager {
public:
    virtual ~UIDataManager() = default;

    // Builds one item from one row.
    virtual bool CreateItem(const Row& row, std::shared_ptr<Item>& item) = 0;

    // Clears the manager, then enters the rows of the three tables (one per layout kind); an
    // id's first-kind item comes from the first table that holds it.
    void Load(const Row* first, size_t firstCount, const Row* second, size_t secondCount,
              const Row* third, size_t thirdCount) {
        Clear();
        const auto enter = [this](const Row* rows, size_t count) {
            for (size_t i = 0; rows && i < count; ++i) {
                if (m_index.count(rows[i].id)) continue;
                std::shared_ptr<Item> item;
                if (!CreateItem(rows[i], item)) continue;
                m_index[rows[i].id] = m_items[0].size();
                for (auto& array : m_items) array.push_back(item);
            }
        };
        enter(first, firstCount);
        enter(second, secondCount);
        enter(third, thirdCount);
        const auto overlay = [this](size_t kind, const Row* rows, size_t count) {
            for (size_t i = 0; rows && i < count; ++i) {
                std::shared_ptr<Item> item;
                if (CreateItem(rows[i], item)) m_items[kind][m_index[rows[i].id]] = item;
            }
        };
        overlay(1, second, secondCount);
        overlay(2, third, thirdCount);
    }

    void Clear() {
        for (auto& array : m_items) array.clear();
        m_index.clear();
    }

    // The item of an element for a layout kind, or null for an unknown element.
    const Item* Find(int id, int kind) const {
        const auto it = m_index.find(id);
        if (it == m_index.end()) return nullptr;
        const auto& array = m_items[kind == 2 ? 1 : kind == 3 ? 2 : 0];
        return array[it->second].get();
    }

    size_t Count() const { return m_index.size(); }

private:
    std::vector<std::shared_ptr<Item>> m_items[3];
    std::map<int, size_t> m_index;
};
