#pragma once

#include <memory>

// Walks a list of the library by position, so a range-for stands in for
// the enumerator: for (const auto& q : queries) ...
template <class List, class Item> class cListIterator
{
public:
    cListIterator(const List* list, int pos) : m_list(list), m_pos(pos) {}
    std::shared_ptr<Item> operator*() const { return m_list->Item(m_pos); }
    cListIterator& operator++()
    {
        ++m_pos;
        return *this;
    }
    bool operator!=(const cListIterator& o) const { return m_pos != o.m_pos; }
    bool operator==(const cListIterator& o) const { return m_pos == o.m_pos; }

private:
    const List* m_list;
    int m_pos;
};
