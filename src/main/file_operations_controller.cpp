#include "main/file_operations_controller.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <deque>
#include <utility>

#include "dialogs/Delform.h"
#include "dialogs/Dirselect.h"
#include "dialogs/Fileinfo.h"
#include "dialogs/Rename_dialog.h"
#include "dialogs/path_text.h"
#include "dialogs/user_dialogs.h"
#include "func/bulk_delete.h"
#include "func/name_edit.h"
#include "func/no_del_list.h"
#include "main/byte_count_text.h"
#include "main/group_list_model.h"
#include "main/member_list_model.h"
#include "main/results_page.h"
#include "platform/codepage.h"
#include "platform/file_operations.h"
#include "platform/trash.h"

namespace {

const QString kRenameFailed = QStringLiteral("名前変更出来ません");

// A file URL for the path. On Windows paths are always valid UTF-8 here; elsewhere the URL keeps
// every byte of the path, valid UTF-8 or not.
QUrl UrlOfPath(const std::string& path) {
#ifdef Q_OS_WIN
    return QUrl::fromLocalFile(PathText(path));
#else
    return QUrl::fromEncoded(
        QByteArrayLiteral("file://") + QByteArray::fromStdString(path).toPercentEncoding("/"),
        QUrl::StrictMode);
#endif
}

// Why a file could not be put back from the trash, for the message that says so.
QString RestoreFailureText(const platform::TrashedFile& trashed, const std::error_code& error) {
    return QStringLiteral("%1 を元に戻せません。%2")
        .arg(PathText(trashed.OriginalPath), FileFailureReason(error));
}

}  // namespace

// The results page's lists as the single-file operations change them.
class FileOperationsController::PageRows : public func::ResultRows {
  public:
    PageRows(ResultsPage& page, const std::function<void()>& flushPendingRows)
        : m_page(page), m_flushPendingRows(flushPendingRows) {}

    void RemoveMemberRow(int group, int slot) override {
        if (m_page.Members().Group() == group) {
            m_page.Members().RemoveSlot(slot);
        }
    }

    void ShowMemberCount(int group, std::int32_t /*count*/) override {
        m_page.Groups().Refresh(group);
    }

    void RemoveGroupRow(int group) override {
        MemberListModel& members = m_page.Members();
        const bool showsGroup = members.Count() == 0 || members.Group() == group;
        // The group row is found by its index: it need not be the selected one.
        if (m_page.Groups().Lists(group)) {
            // Deselect first, so that no other group's members take the list's place.
            if (m_page.SelectedGroup() == group) {
                m_page.GroupView()->clearSelection();
            }
            m_page.Groups().RemoveGroup(group);
        }
        if (showsGroup) {
            members.Clear();
            m_page.SizeLabel()->clear();
            // The list selects the row that takes the removed row's place: it shows its members.
            m_page.ShowSelectedGroup();
        }
    }

    void ShowRestoredMember(int group, int /*slot*/, std::int32_t count) override {
        GroupListModel& groups = m_page.Groups();
        if (groups.Lists(group)) {
            groups.Refresh(group);
        } else if (count >= 2) {
            // The group had dropped to one member and left the list: it comes back at the end.
            groups.Append({group});
        } else {
            return;
        }
        if (m_page.SelectedGroup() == group) {
            m_page.ShowMembersOf(group);
        }
    }

    std::vector<int> ListedGroups() const override {
        m_flushPendingRows();
        const GroupListModel& groups = m_page.Groups();
        std::vector<int> listed;
        listed.reserve(static_cast<std::size_t>(groups.Count()));
        for (int row = 0; row < groups.Count(); ++row) {
            listed.push_back(groups.GroupAt(row));
        }
        return listed;
    }

  private:
    ResultsPage& m_page;
    const std::function<void()>& m_flushPendingRows;
};

FileOperationsController::FileOperationsController(search::ResultTable& table, ResultsPage& page,
                                                   search::ProgressCounters& progress,
                                                   FileOperationsWindow window, QObject* parent)
    : QObject(parent),
      m_table(table),
      m_page(page),
      m_progress(progress),
      m_window(std::move(window)),
      m_export(m_window.Window) {
    connect(&m_operation, &BackgroundOperation::Progressed, this,
            &FileOperationsController::ShowOperationProgress);
    connect(&m_operation, &BackgroundOperation::Finished, this,
            &FileOperationsController::OperationFinished);
    // The report window asks for a restore of its rows and for the stop of an operation.
    connect(m_window.ReportWindow, &TDelListForm::RestoreRequested, this,
            &FileOperationsController::RestoreReportRows);
    connect(m_window.ReportWindow, &TDelListForm::StopRequested, this,
            &FileOperationsController::StopOperation);
    m_page.Members().SetRenamer(
        [this](int slot, const QString& name) { RenameInPlace(slot, name); });
}

QString FileOperationsController::ShownName(const std::string& name) {
    return QString::fromStdU16String(func::ShownName(name));
}

void FileOperationsController::OpenWithAssociatedProgram(const std::string& path) {
    QDesktopServices::openUrl(UrlOfPath(path));
}

std::optional<std::pair<int, int>> FileOperationsController::SelectedMember() const {
    const std::optional<int> slot = m_page.SelectedSlot();
    if (!slot) {
        return std::nullopt;
    }
    return std::pair{m_page.Members().Group(), *slot};
}

bool FileOperationsController::ShowsMember(int group, int slot) const {
    return m_page.Members().Group() == group && m_page.Members().RowOf(slot) >= 0;
}

std::string FileOperationsController::FullPathOf(int group, int slot) const {
    const search::ResultMember* member = func::MemberAt(m_table, group, slot);
    if (member == nullptr) {
        return std::string();
    }
    std::string path = member->FullPath();
    if (path.size() > 1 && path.back() == platform::kSeparator) {
        path.pop_back();
    }
    return path;
}

void FileOperationsController::MembersChanged() {
    m_page.Shown().RefreshContents();
}

void FileOperationsController::Open() {
    const auto selected = SelectedMember();
    const std::string path = selected ? FullPathOf(selected->first, selected->second) : "";
    if (!path.empty()) {
        OpenWithAssociatedProgram(path);
    }
}

platform::TrashResult FileOperationsController::DeletePath(const std::string& path) {
    return m_fileActions.MoveToTrash(path);
}

void FileOperationsController::SetFileActions(func::FileActions actions) {
    m_fileActions = std::move(actions);
}

std::error_code FileOperationsController::DeleteMemberFile(int group, int slot) {
    PageRows rows(m_page, m_window.FlushPendingRows);
    func::DeletedMember deleted;
    const std::error_code error =
        func::DeleteMember(m_table, group, slot, m_fileActions, rows, &deleted);
    if (!error) {
        m_deletedMembers.push_back(std::move(deleted));
        emit UndoAvailable(true);
        MembersChanged();
    }
    return error;
}

void FileOperationsController::Undo() {
    if (m_deletedMembers.empty() || IsBusy()) {
        return;
    }
    m_window.FlushPendingRows();
    const func::DeletedMember deleted = m_deletedMembers.back();
    PageRows rows(m_page, m_window.FlushPendingRows);
    const std::error_code error = func::RestoreMember(m_table, deleted, m_fileActions, rows);
    // A file that stays in the trash may be tried again (once its name is free, say); one that
    // the trash no longer holds cannot come back, and the next undo goes on with the delete
    // before it.
    if (!error || error == platform::TrashErrc::NotInTrash) {
        m_deletedMembers.pop_back();
    }
    emit UndoAvailable(!m_deletedMembers.empty());
    if (error) {
        UserDialogs::Show(m_window.Window, QMessageBox::Warning,
                          RestoreFailureText(deleted.Trashed, error));
        return;
    }
    MembersChanged();
}

void FileOperationsController::ForgetDeletedRows() {
    for (func::DeletedMember& deleted : m_deletedMembers) {
        deleted.Group = -1;
    }
    // Their files can still be put back from the report window, a link taken away first.
    for (auto& [trashedPath, deleted] : m_bulkDeleted) {
        deleted.Group = -1;
    }
    m_page.Shown().ForgetContentReferences();
}

bool FileOperationsController::MayChangeProtected(const std::string& path, const QString& action) {
    const std::optional<std::string> entry = m_window.ProtectingEntry(path);
    if (!entry) {
        return true;
    }
    return UserDialogs::Show(m_window.Window, QMessageBox::Warning,
                             QStringLiteral("%1 は削除しちゃ駄目リストの「%2」に当たります。\n"
                                            "それでも%3しますか？")
                                 .arg(PathText(path), PathText(*entry), action),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) == QMessageBox::Yes;
}

void FileOperationsController::Delete() {
    const std::optional<std::pair<int, int>> selected = SelectedMember();
    if (!selected || IsBusy()) {
        return;
    }
    const auto [group, slot] = *selected;
    if (!MayChangeProtected(FullPathOf(group, slot), QStringLiteral("削除"))) {
        return;
    }
    // The question's event loop may have run a search's hand-overs that emptied the list.
    if (!ShowsMember(group, slot)) {
        return;
    }
    const std::string path = FullPathOf(group, slot);
    if (const std::error_code error = DeleteMemberFile(group, slot)) {
        UserDialogs::Show(m_window.Window, QMessageBox::Warning,
                          QStringLiteral("%1 を削除出来ません（%2）")
                              .arg(PathText(path), FileFailureReason(error)));
        return;
    }
    // One command deletes one file: the next one waits until the user selects another row.
    m_page.MemberView()->selectionModel()->clear();
}

void FileOperationsController::ReplaceWithLink() {
    const std::optional<std::pair<int, int>> selected = SelectedMember();
    if (!selected || IsBusy()) {
        return;
    }
    const auto [group, slot] = *selected;
    const std::string path = FullPathOf(group, slot);
    if (!MayChangeProtected(path, QStringLiteral("リンクに置換")) || !ShowsMember(group, slot)) {
        return;
    }
    const int keptSlot = func::LinkTargetSlot(
        m_table.Group(group), slot, m_window.KeepRule ? m_window.KeepRule() : func::KeepRule{},
        m_window.NoDelEntries ? m_window.NoDelEntries() : std::vector<std::string>{},
        platform::SystemCodePage());
    const platform::LinkKind kind =
        m_window.LinkKind ? m_window.LinkKind() : platform::LinkKind::Hard;
    PageRows rows(m_page, m_window.FlushPendingRows);
    func::DeletedMember replaced;
    const std::error_code error = func::ReplaceMemberWithLink(m_table, group, slot, keptSlot, kind,
                                                              func::LinkCalls{}, rows, &replaced);
    if (error) {
        // Unlike a failed delete, a refused replacement says why: the reasons are many and the
        // user can often do something about them.
        UserDialogs::Show(
            m_window.Window, QMessageBox::Warning,
            QStringLiteral("%1 をリンクに置換しませんでした。%2")
                .arg(PathText(path), QString::fromStdString(func::LinkRefusalText(error))));
        return;
    }
    m_deletedMembers.push_back(std::move(replaced));
    emit UndoAvailable(true);
    MembersChanged();
    m_page.MemberView()->selectionModel()->clear();
}

void FileOperationsController::Move() {
    const std::optional<std::pair<int, int>> selected = SelectedMember();
    if (!selected || IsBusy() ||
        !MayChangeProtected(FullPathOf(selected->first, selected->second),
                            QStringLiteral("移動"))) {
        return;
    }
    m_window.FolderDialog->SetDialogTitle(QStringLiteral("移動先を指定して下さい"));
    if (UserDialogs::Exec(*m_window.FolderDialog) != QDialog::Accepted) {
        return;
    }
    // The dialog's event loop may have run a search's hand-overs that emptied the list.
    if (ShowsMember(selected->first, selected->second)) {
        MoveMemberFile(selected->first, selected->second, m_window.FolderDialog->SelectedFolder());
    }
}

void FileOperationsController::MoveMemberFile(int group, int slot, const std::string& folder) {
    const std::string path = FullPathOf(group, slot);
    PageRows rows(m_page, m_window.FlushPendingRows);
    const platform::MoveResult moved =
        func::MoveMember(m_table, group, slot, folder, m_fileActions, rows);
    if (moved.Error) {
        UserDialogs::Show(m_window.Window, QMessageBox::Warning,
                          moved.Error.category() == platform::AttributeCategory()
                              ? QStringLiteral("%1 の拡張属性（ACL を含む）を移動先で保てないため、"
                                               "移動しませんでした")
                                    .arg(PathText(path))
                              : QStringLiteral("%1 を移動出来ません（%2）")
                                    .arg(PathText(path), FileFailureReason(moved.Error)));
        return;
    }
    // The move may have emptied the list (a replaced member took its group's row along).
    if (ShowsMember(group, slot)) {
        m_page.Members().MemberChanged(slot);
    }
    MembersChanged();
}

void FileOperationsController::Rename() {
    const std::optional<std::pair<int, int>> selected = SelectedMember();
    const search::ResultMember* member =
        selected ? func::MemberAt(m_table, selected->first, selected->second) : nullptr;
    if (member == nullptr || IsBusy()) {
        return;
    }
    const auto [group, slot] = *selected;
    const QString oldName = ShownName(member->Name);
    m_window.RenameDialog->NoticeLabel->setText(
        QStringLiteral("'%1'の新しい名前を入力して下さい").arg(oldName));
    for (;;) {
        m_window.RenameDialog->NewName->setText(oldName);
        if (UserDialogs::Exec(*m_window.RenameDialog) != QDialog::Accepted) {
            return;
        }
        // The dialog's event loop may have run a search's hand-overs that emptied the list.
        if (!ShowsMember(group, slot)) {
            return;
        }
        if (RenameMemberFile(group, slot, m_window.RenameDialog->NewName->text())) {
            m_page.Members().MemberChanged(slot);
            return;
        }
        UserDialogs::Show(m_window.Window, QMessageBox::Warning, kRenameFailed);
    }
}

bool FileOperationsController::RenameMemberFile(int group, int slot, const QString& newName) {
    search::ResultMember* member = func::MemberAt(m_table, group, slot);
    if (member != nullptr && newName == ShownName(member->Name)) {
        return true;
    }
    // Bytes of the old name that the edit left alone stay as they were, shown or not.
    const std::string name = member == nullptr
                                 ? std::string()
                                 : func::EditedName(member->Name, newName.toStdU16String());
    return member != nullptr && !func::RenameMember(*member, name);
}

void FileOperationsController::RenameInPlace(int slot, const QString& newName) {
    if (IsBusy() || RenameMemberFile(m_page.Members().Group(), slot, newName)) {
        return;
    }
    // The row keeps the old name. The message waits until the list has closed the editor: a box
    // shown now would run its event loop in the middle of the list's commit of the edit.
    QMetaObject::invokeMethod(
        this, [this] { UserDialogs::Show(m_window.Window, QMessageBox::Warning, kRenameFailed); },
        Qt::QueuedConnection);
}

void FileOperationsController::EditStarted() {
    m_editing = true;
    m_page.AttachMemberMenu(false);
}

void FileOperationsController::EditEnded() {
    if (m_editing) {
        m_editing = false;
        m_page.AttachMemberMenu(true);
    }
}

void FileOperationsController::ShowProperties() {
    const std::optional<std::pair<int, int>> selected = SelectedMember();
    const std::string path = selected ? FullPathOf(selected->first, selected->second) : "";
    if (path.empty()) {
        return;
    }
    m_window.InfoDialog->FilePath = path;
    UserDialogs::Exec(*m_window.InfoDialog);
}

bool FileOperationsController::MayStartOperation() {
    if (IsBusy()) {
        return false;
    }
    // A running search still adds groups and reads the files that the walk would delete.
    if (m_window.IsSearching()) {
        UserDialogs::Show(m_window.Window, QMessageBox::Warning,
                          QStringLiteral("検索中はまとめて削除出来ません"));
        return false;
    }
    return true;
}

std::vector<int> FileOperationsController::ListedGroups() const {
    m_window.FlushPendingRows();
    const GroupListModel& groups = m_page.Groups();
    std::vector<int> listed;
    listed.reserve(static_cast<std::size_t>(groups.Count()));
    for (int row = 0; row < groups.Count(); ++row) {
        listed.push_back(groups.GroupAt(row));
    }
    return listed;
}

void FileOperationsController::ShowReportWindow() {
    // Shown from hidden it starts a new list; already open, it keeps its rows, which may still
    // have files to put back from the trash.
    m_window.ReportWindow->show();
    m_window.ReportWindow->raise();
    m_window.ReportWindow->ShowSummary({});
}

void FileOperationsController::StartOperation(Operation operation, BackgroundOperation::Work work,
                                              std::function<void()> takeResults) {
    m_operationKind = operation;
    m_progress.Set(0, 0);
    m_operation.Start(std::move(work), std::move(takeResults));
    m_window.ReportWindow->SetBusy(true);
    emit BusyChanged(true);
    ShowOperationProgress();
}

void FileOperationsController::StopOperation() {
    if (IsBusy()) {
        m_operation.RequestStop();
        ShowOperationProgress();
    }
}

namespace {

// Clamps a count to the progress bar's range.
std::int32_t BarValue(std::int64_t count) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
}

}  // namespace

std::pair<QString, QString> FileOperationsController::OperationText() const {
    const std::int64_t done = m_bulkProgress->FilesDone.load(std::memory_order_relaxed);
    const std::int64_t total = m_bulkProgress->FilesTotal.load(std::memory_order_relaxed);
    const std::int64_t bytes = m_bulkProgress->BytesDone.load(std::memory_order_relaxed);
    const QString files =
        QStringLiteral("%1 / %2 ファイル").arg(ByteCountText(done), ByteCountText(total));
    switch (m_operationKind) {
        case Operation::Delete:
            return {QStringLiteral("削除中"),
                    QStringLiteral("%1、空いた容量 %2 バイト").arg(files, ByteCountText(bytes))};
        case Operation::Link:
            return {QStringLiteral("置換中"), files};
        case Operation::Preview:
            return {QStringLiteral("下見中"),
                    QStringLiteral("%1、空く容量 %2 バイト").arg(files, ByteCountText(bytes))};
        case Operation::Restore:
            return {QStringLiteral("復元中"), files};
        case Operation::Export:
            return {QStringLiteral("書き出し中"), QString()};
    }
    return {};
}

void FileOperationsController::ShowOperationProgress() {
    m_progress.Set(BarValue(m_bulkProgress->FilesDone.load(std::memory_order_relaxed)),
                   BarValue(m_bulkProgress->FilesTotal.load(std::memory_order_relaxed)));
    auto [phase, progress] = OperationText();
    if (m_operation.StopRequested()) {
        phase = QStringLiteral("中止中");
    }
    m_window.ShowOperation(phase, progress, m_bulkProgress->CurrentPath());
    if (m_operationKind != Operation::Export) {
        m_window.ReportWindow->ShowSummary(QStringLiteral("%1 %2").arg(phase, progress));
    }
}

void FileOperationsController::OperationFinished() {
    const bool stopped = m_operation.StopRequested();
    m_progress.Set(0, 0);
    m_window.ShowOperation(QString(), QString(), std::string());
    m_window.ReportWindow->SetBusy(false);
    QString summary = m_finishedSummary ? m_finishedSummary() : QString();
    if (stopped) {
        summary = QStringLiteral("中止しました。") + summary;
    }
    if (m_operationKind != Operation::Export) {
        m_window.ReportWindow->ShowSummary(summary);
    }
    m_finishedSummary = nullptr;
    m_bulkProgress = std::make_shared<func::BulkProgress>();
    // The selected group shows what it keeps.
    m_page.ShowSelectedGroup();
    MembersChanged();
    emit BusyChanged(false);
}

// What the bulk delete's walk hands to the window thread.
struct FileOperationsController::BulkResults {
    Handover<func::ReportRow> Rows;
    Handover<func::WalkedGroup> Groups;
};

void FileOperationsController::BulkDelete() {
    RunBulkAction(std::nullopt);
}

void FileOperationsController::BulkReplaceWithLinks() {
    RunBulkAction(m_window.LinkKind ? m_window.LinkKind() : platform::LinkKind::Hard);
}

void FileOperationsController::RunBulkAction(std::optional<platform::LinkKind> link) {
    if (m_page.Groups().Count() == 0 || !MayStartOperation()) {
        return;
    }
    const QString question =
        link ? QStringLiteral(
                   "内容の一致したファイルを一つだけ残し、残りをそのファイルへのリンクに"
                   "置き換えます。よろしいですか？")
             : QStringLiteral("内容の一致したファイルを一つだけ残して削除します。よろしいですか？");
    if (UserDialogs::Show(m_window.Window, QMessageBox::Warning, question,
                          QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::No) != QMessageBox::Yes ||
        IsBusy()) {
        return;
    }
    m_page.Members().Clear();
    m_page.SizeLabel()->clear();
    ShowReportWindow();

    auto results = std::make_shared<BulkResults>();
    func::BulkDeleteCalls calls;
    calls.AddReportRow = [results](const std::string& path, func::ReportStatus status,
                                   const platform::TrashedFile& trashed) {
        results->Rows.Push({path, status, trashed});
    };
    calls.DeletePath = m_fileActions.MoveToTrash;
    calls.GroupWalked = [results](func::WalkedGroup&& walked) {
        results->Groups.Push(std::move(walked));
    };
    calls.Link = link;
    std::vector<int> groups = ListedGroups();
    // Room for every surplus copy's entry at once: growing the table of a million entries on
    // the way would hold the window each time.
    std::size_t surplus = m_bulkDeleted.size();
    for (const int group : groups) {
        surplus += static_cast<std::size_t>(std::max(0, m_table.Group(group).MemberCount - 1));
    }
    m_bulkDeleted.reserve(surplus);
    auto work = [this, groups = std::move(groups), noDelList = m_window.NoDelEntries(),
                 keepRule = m_window.KeepRule(), calls = std::move(calls),
                 progress = m_bulkProgress](const std::atomic<bool>& stop) {
        func::RunBulkDelete(groups, m_table, noDelList, platform::SystemCodePage(), calls,
                            *progress, stop, keepRule);
    };
    m_finishedSummary = [progress = m_bulkProgress, link] {
        const QString files = ByteCountText(progress->FilesGone.load());
        const QString bytes = ByteCountText(progress->BytesDone.load());
        // The replaced copies wait in the trash: their room is free once it is emptied.
        return link ? QStringLiteral(
                          "リンクに置換 %1 ファイル、ごみ箱を空にすると %2 バイト空きます")
                          .arg(files, bytes)
                    : QStringLiteral("削除 %1 ファイル、空いた容量 %2 バイト").arg(files, bytes);
    };
    StartOperation(link ? Operation::Link : Operation::Delete, std::move(work), [this, results] {
        m_window.ReportWindow->AddReportRows(results->Rows.TakeAll());
        ApplyWalkedGroups(results->Groups.TakeAll());
    });
}

void FileOperationsController::ApplyWalkedGroups(std::vector<func::WalkedGroup> walked) {
    if (walked.empty()) {
        return;
    }
    std::vector<int> gone;
    std::vector<int> left;
    for (func::WalkedGroup& group : walked) {
        for (func::DeletedMember& deleted : group.Deleted) {
            m_bulkDeleted[deleted.Trashed.TrashedPath] = std::move(deleted);
        }
        (group.Group.MemberCount <= 1 ? gone : left).push_back(group.Index);
        m_table.Group(group.Index) = std::move(group.Group);
    }
    const std::optional<int> selected = m_page.SelectedGroup();
    if (selected && std::find(gone.begin(), gone.end(), *selected) != gone.end()) {
        // Deselected first, so that no other group's members take the list's place.
        m_page.GroupView()->clearSelection();
        m_page.Members().Clear();
        m_page.SizeLabel()->clear();
    } else if (selected && std::find(left.begin(), left.end(), *selected) != left.end()) {
        m_page.ShowMembersOf(*selected);
    }
    m_page.Groups().RemoveGroups(gone);
    m_page.Groups().RefreshGroups(left);
}

void FileOperationsController::PreviewBulkDelete() {
    RunPreview(std::nullopt);
}

void FileOperationsController::PreviewBulkLinks() {
    RunPreview(m_window.LinkKind ? m_window.LinkKind() : platform::LinkKind::Hard);
}

void FileOperationsController::RunPreview(std::optional<platform::LinkKind> link) {
    if (m_page.Groups().Count() == 0 || IsBusy()) {
        return;
    }
    ShowReportWindow();
    auto rows = std::make_shared<Handover<func::ReportRow>>();
    auto plan = std::make_shared<func::BulkDeletePlan>();
    func::BulkDeleteCalls calls;
    calls.AddReportRow = [rows](const std::string& path, func::ReportStatus status,
                                const platform::TrashedFile&) {
        rows->Push({path, status, {}});
    };
    auto work = [this, groups = ListedGroups(), noDelList = m_window.NoDelEntries(),
                 keepRule = m_window.KeepRule(), calls = std::move(calls), plan,
                 progress = m_bulkProgress](const std::atomic<bool>& stop) {
        *plan = func::PreviewBulkDelete(groups, m_table, noDelList, platform::SystemCodePage(),
                                        keepRule, calls, *progress, stop);
    };
    m_finishedSummary = [plan, link] {
        return (link ? QStringLiteral("置換予定 %1 ファイル、空く容量 %2 バイト")
                     : QStringLiteral("削除予定 %1 ファイル、空く容量 %2 バイト"))
            .arg(ByteCountText(plan->Files), ByteCountText(plan->Bytes));
    };
    StartOperation(Operation::Preview, std::move(work),
                   [this, rows] { m_window.ReportWindow->AddReportRows(rows->TakeAll()); });
}

void FileOperationsController::RestoreReportRows(const std::vector<int>& chosen) {
    const func::ReportRows& rows = m_window.ReportWindow->Rows();
    const bool anyInTrash = chosen.empty() ? std::any_of(rows.begin(), rows.end(),
                                                         [](const func::ReportRow& row) {
                                                             return func::MayBeRestored(row.Status);
                                                         })
                                           : !func::RowsToRestore(rows, chosen).empty();
    if (!anyInTrash || !MayStartOperation()) {
        return;
    }
    // A row, what its restore answered, and the restored file's stamp, read on the worker's
    // thread as well.
    struct Restored {
        int Row = -1;
        std::error_code Error;
        std::optional<platform::FileStamp> Stamp;
    };
    auto results = std::make_shared<Handover<Restored>>();
    // The worker finds each row's entry (what its file went through: a delete, or a replacement
    // with a link) itself, without a copy: a restore of many rows would hold the window
    // meanwhile. The rows and the entries do not change until the first result comes back, and
    // then the window thread changes only the rows and takes away only the entries whose files
    // the worker has put back.
    auto work = [rows = &rows, chosen, deleted = &m_bulkDeleted, results, actions = m_fileActions,
                 progress = m_bulkProgress](const std::atomic<bool>& stop) {
        std::deque<func::DeletedMember> unknown;
        std::vector<std::pair<int, const func::DeletedMember*>> restores;
        for (const int row : func::RowsToRestore(*rows, chosen)) {
            const platform::TrashedFile& trashed = (*rows)[static_cast<std::size_t>(row)].Trashed;
            const auto found = deleted->find(trashed.TrashedPath);
            restores.emplace_back(
                row, found != deleted->end() && found->second.Trashed == trashed
                         ? &found->second
                         : &unknown.emplace_back(func::DeletedMember{-1, -1, {}, trashed}));
        }
        progress->FilesTotal.store(static_cast<std::int64_t>(restores.size()));
        for (const auto& [row, member] : restores) {
            if (stop.load(std::memory_order_relaxed)) {
                break;
            }
            progress->SetCurrentPath(member->Trashed.OriginalPath);
            const std::error_code error = func::PutBackFile(*member, actions);
            results->Push(
                {row, error,
                 error ? std::nullopt : platform::ReadFileStamp(member->Member.FullPath())});
            progress->FilesDone.fetch_add(1, std::memory_order_relaxed);
            progress->FilesGone.fetch_add(error ? 0 : 1, std::memory_order_relaxed);
        }
        progress->SetCurrentPath(std::string());
    };
    m_finishedSummary = [progress = m_bulkProgress] {
        return QStringLiteral("復元 %1 ファイル").arg(ByteCountText(progress->FilesGone.load()));
    };
    StartOperation(Operation::Restore, std::move(work), [this, results] {
        const std::vector<Restored> restored = results->TakeAll();
        if (restored.empty()) {
            return;
        }
        std::vector<int> groups;
        std::vector<std::pair<int, std::error_code>> answers;
        answers.reserve(restored.size());
        for (const Restored& result : restored) {
            answers.emplace_back(result.Row, result.Error);
            if (!result.Error) {
                const int group = PutBackBulkDeleted(
                    m_window.ReportWindow->Rows()[static_cast<std::size_t>(result.Row)].Trashed,
                    result.Stamp);
                if (group >= 0) {
                    groups.push_back(group);
                }
            }
        }
        ShowRestoredGroups(groups);
        m_window.ReportWindow->ShowRestoreResults(answers);
    });
}

int FileOperationsController::PutBackBulkDeleted(const platform::TrashedFile& trashed,
                                                 const std::optional<platform::FileStamp>& now) {
    const auto found = m_bulkDeleted.find(trashed.TrashedPath);
    if (found == m_bulkDeleted.end() || !(found->second.Trashed == trashed)) {
        return -1;
    }
    const int group = func::PutBackMember(m_table, found->second, now) ? found->second.Group : -1;
    m_bulkDeleted.erase(found);
    return group;
}

void FileOperationsController::ShowRestoredGroups(std::vector<int> groups) {
    if (groups.empty()) {
        return;
    }
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    GroupListModel& list = m_page.Groups();
    std::vector<int> listed;
    std::vector<int> back;
    for (const int group : groups) {
        if (list.Lists(group)) {
            listed.push_back(group);
        } else if (m_table.Group(group).MemberCount >= 2) {
            // The group had dropped to one member and left the list: it comes back at the end.
            back.push_back(group);
        }
    }
    list.RefreshGroups(listed);
    list.Append(back);
    const std::optional<int> selected = m_page.SelectedGroup();
    if (selected && std::binary_search(groups.begin(), groups.end(), *selected)) {
        m_page.ShowMembersOf(*selected);
    }
}

void FileOperationsController::Export() {
    m_window.FlushPendingRows();
    if (m_page.Groups().Count() == 0 || IsBusy()) {
        return;
    }
    const std::optional<GroupExportDialog::Choice> choice = m_export.Choose();
    // The dialog's event loop may have let another operation start.
    if (!choice || IsBusy()) {
        return;
    }
    // The groups in the order the list shows them now. No command changes them while the export
    // runs, and a search only writes groups that it has not handed over.
    std::vector<const search::ResultGroup*> listed;
    for (const int group : ListedGroups()) {
        listed.push_back(&m_table.Group(group));
    }
    auto error = std::make_shared<std::error_code>();
    auto work = [choice = *choice, listed = std::move(listed), error](const std::atomic<bool>&) {
        *error = func::SaveGroupExport(choice.Path, listed, choice.Format);
    };
    m_finishedSummary = [this, choice = *choice, error] {
        if (*error) {
            m_export.ShowFailure(choice, *error);
        }
        return QString();
    };
    StartOperation(Operation::Export, std::move(work), [] {});
}
