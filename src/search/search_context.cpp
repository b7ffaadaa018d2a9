#include "search/search_context.h"

#include <algorithm>

#include "search/messages.h"
#include "search/phase.h"

namespace search {

void SearchContext::OutOfMemory() {
    Host.ShowMessage(kMessageOutOfMemory);
    ErrorStop = true;
}

void SearchContext::ReportSkipped(SkippedPath skipped) {
    Host.PostToWindowThread(
        [host = &Host, skipped = std::move(skipped)] { host->PathSkipped(skipped); });
}

void SearchContext::RequestStatusUpdate() {
    // Counting here instead of on the window thread spares the worker a blocking hand-over for
    // every request that would show nothing.
    ++StatusCalls;
    if (StatusCalls % StatusDivisor != 0) {
        return;
    }
    {
        const std::lock_guard lock(m_pendingStatus->Mutex);
        m_pendingStatus->Report = {Phase, std::string(PhaseText(Phase)), StatusText};
        if (m_pendingStatus->Posted) {
            return;  // the report still on its way shows this one instead
        }
        m_pendingStatus->Posted = true;
    }
    Host.PostToWindowThread([pending = m_pendingStatus, host = &Host] {
        StatusReport report;
        {
            const std::lock_guard lock(pending->Mutex);
            report = std::move(pending->Report);
            pending->Posted = false;
        }
        host->StatusUpdate(report);
    });
}

void SearchContext::BeginMembers(int reference) {
    m_memberFiles.clear();
    m_memberFiles.insert(Table[reference].Identity);
}

bool SearchContext::IsMember(int candidate) const {
    // Hard links, and a file reached twice, are one file: it never forms a group with itself.
    return m_memberFiles.contains(Table[candidate].Identity);
}

bool SearchContext::AddMember(int slot) {
    return m_memberFiles.insert(Table[slot].Identity).second;
}

void SearchContext::AssignGroup(int reference, int candidate) {
    AddMember(candidate);
    if (Table[reference].Group == 0) {
        ++GroupCounter;
        Table[reference].Group = GroupCounter;
    }
    Table[candidate].Group = Table[reference].Group;
}

}  // namespace search
