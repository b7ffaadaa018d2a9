/*
 * Implements the result table. Each access to the record deque takes the mutex. References handed
 * out stay usable, because the deque grows only at its end.
 */
#include "search/result_table.h"

#include <cstdio>
#include <new>

namespace search {

std::string FormatResultDate(const platform::LocalDateTime& time) {
    char text[96];
    // %d has no width, so nothing is zero-padded: hour 9, minute 5 and second 0 print as 9:5:0.
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%d:%d", time.Year, time.Month, time.Day,
                  time.Hour, time.Minute, time.Second);
    return text;
}

ResultTable::ResultTable() : m_records(kGrowthStep) {}

int ResultTable::Capacity() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_records.size());
}

ResultGroup& ResultTable::Group(int index) {
    std::lock_guard lock(m_mutex);
    return m_records[static_cast<std::size_t>(index)];
}

const ResultGroup& ResultTable::Group(int index) const {
    std::lock_guard lock(m_mutex);
    return m_records[static_cast<std::size_t>(index)];
}

bool ResultTable::Grow() {
    std::lock_guard lock(m_mutex);
    try {
        // resize appends default records. bad_alloc is caught here, so callers see only false.
        m_records.resize(m_records.size() + kGrowthStep);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace search
