#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "func/bulk_delete.h"
#include "func/file_actions.h"
#include "func/keep_rule.h"
#include "func/link_replace.h"
#include "func/single_file_operations.h"
#include "main/background_operation.h"
#include "main/group_export_dialog.h"
#include "search/progress.h"
#include "search/result_table.h"

class QWidget;
class ResultsPage;
class TDelListForm;
class TDirSelectDialog;
class TFileInfoDialog;
class TRenameDialog;

// What the file operations need of the window around the results page.
struct FileOperationsWindow {
    // The parent of the messages and dialogs.
    QWidget* Window = nullptr;
    // The dialogs of the rename, the move and the properties, and the report window of the bulk
    // operations; the window owns them.
    TRenameDialog* RenameDialog = nullptr;
    TDirSelectDialog* FolderDialog = nullptr;
    TFileInfoDialog* InfoDialog = nullptr;
    TDelListForm* ReportWindow = nullptr;
    std::function<std::vector<std::string>()> NoDelEntries;
    // The must-not-delete entry that protects the file at a path (bytes); none when it may go.
    std::function<std::optional<std::string>(const std::string& path)> ProtectingEntry;
    std::function<func::KeepRule()> KeepRule;
    // What replaces a surplus copy; a hard link when unset.
    std::function<platform::LinkKind()> LinkKind;
    // Puts the group rows that a running search handed over into the group list.
    std::function<void()> FlushPendingRows;
    // True while a search runs or is being started.
    std::function<bool()> IsSearching;
    // The running operation's phase, how far it has come and the path in hand; empty texts when
    // it is over.
    std::function<void(const QString& phase, const QString& progress, const std::string& path)>
        ShowOperation;
};

// The commands on the files of the results page: open, rename (dialog and in place), move,
// delete and its undo, properties, the bulk delete and its preview, and the export of the list.
// Each acts on the selected member (or on the listed groups), on the file system first, and then
// brings the result table and the page's lists up to date. Every path comes from the bytes of the
// result slot behind a row, never from the row's text.
//
// A search may still run: the worker only writes groups that it has not handed over yet, and
// every row belongs to a group that was handed over, so the commands never meet the worker.
//
// The bulk delete, its preview, the export and the report window's restore run on a thread of
// their own (one at a time), and the window thread brings the table and the lists up to date
// from their results in batches. While one runs the controller is busy: it refuses every other
// command, so that nothing else changes the groups that the operation reads.
class FileOperationsController : public QObject {
    Q_OBJECT

  public:
    FileOperationsController(search::ResultTable& table, ResultsPage& page,
                             search::ProgressCounters& progress, FileOperationsWindow window,
                             QObject* parent = nullptr);

    void Open();
    void Rename();
    void Move();
    void Delete();
    // Replaces the selected member's file with a link to the copy that the group keeps (the
    // must-not-delete list, then the keep rule); its own file goes to the trash, and the undo
    // puts it back as for a delete.
    void ReplaceWithLink();
    void ShowProperties();
    // Puts the file of the last single delete not undone yet back, with its rows.
    void Undo();
    void BulkDelete();
    // Shows in the report window what the bulk delete would do, deleting nothing.
    void PreviewBulkDelete();
    // As the bulk delete, but each surplus copy is replaced with a link of the chosen kind to
    // the copy that stays; and its preview.
    void BulkReplaceWithLinks();
    void PreviewBulkLinks();
    // Saves the listed groups as CSV or as JSON lines, as the export dialog's filter says.
    void Export();
    // Puts the files of the report window's rows `chosen` (or of all its rows) back from the
    // trash, and their members into the lists.
    void RestoreReportRows(const std::vector<int>& chosen);

    // True while a bulk delete, its preview, an export or a restore runs.
    bool IsBusy() const { return m_operation.Running(); }
    // Ends the running operation after the file in hand; BusyChanged(false) follows once it has.
    void StopOperation();
    // Ends the running operation and waits for it, bringing nothing up to date: for the window's
    // end.
    void AbandonOperation() { m_operation.Abandon(); }

    // In-place rename of a member row: the editor has opened; it has closed. The accepted name
    // comes through the member list's model, which has the file renamed here.
    void EditStarted();
    void EditEnded();
    bool IsEditing() const { return m_editing; }

    // Replaces what the commands do to files (the real file system by default).
    void SetFileActions(func::FileActions actions);
    // The lists no longer show the result table's groups: deletes can still be undone, but their
    // members do not come back into the lists.
    void ForgetDeletedRows();

  signals:
    void UndoAvailable(bool available);
    void BusyChanged(bool busy);

  private:
    class PageRows;
    struct BulkResults;
    enum class Operation { Delete, Link, Preview, Restore, Export };

    // Deletes the member's file, provided it is still the file that the search found.
    std::error_code DeleteMemberFile(int group, int slot);
    // Moves the member's file into `folder` (bytes) and brings its row and slot up to date.
    void MoveMemberFile(int group, int slot, const std::string& folder);
    // Renames the member's file; false when the rename failed. Never replaces an existing file.
    bool RenameMemberFile(int group, int slot, const QString& newName);
    // The member list's in-place rename: a failure is told once the editor has closed.
    void RenameInPlace(int slot, const QString& newName);
    // Moves one file to the trash through the file actions. The single and the bulk delete both
    // use it.
    platform::TrashResult DeletePath(const std::string& path);
    // For a file that the must-not-delete list protects: asks whether to `action` it anyway
    // (default No), naming the entry that protects it. True when the file is not protected or
    // the user said Yes.
    bool MayChangeProtected(const std::string& path, const QString& action);
    // The full path of the member's file; empty for a free or unknown slot.
    std::string FullPathOf(int group, int slot) const;
    // Hands a file to the desktop's associated program.
    static void OpenWithAssociatedProgram(const std::string& path);
    // The text that a member row shows for a file name's bytes.
    static QString ShownName(const std::string& name);

    std::optional<std::pair<int, int>> SelectedMember() const;
    // Whether the member list still shows the member.
    bool ShowsMember(int group, int slot) const;
    // The lists after a change of the members: the kept member and the content column.
    void MembersChanged();
    // False while an operation runs, or (with a message) while a search does.
    bool MayStartOperation();
    // The groups of the group list in its order, with the rows that a search handed over.
    std::vector<int> ListedGroups() const;
    void ShowReportWindow();
    // The bulk delete, or with `link` the bulk replacement with links; and their previews.
    void RunBulkAction(std::optional<platform::LinkKind> link);
    void RunPreview(std::optional<platform::LinkKind> link);
    void StartOperation(Operation operation, BackgroundOperation::Work work,
                        std::function<void()> takeResults);
    // The running operation's phase (削除中, ...) and how far it has come.
    std::pair<QString, QString> OperationText() const;
    void ShowOperationProgress();
    void OperationFinished();
    // Brings the table and the lists up to date with what the bulk delete did to the groups.
    void ApplyWalkedGroups(std::vector<func::WalkedGroup> walked);
    // After a restore from the report window: the member of a bulk-deleted file back in its
    // slot. Returns its group, or -1 when it did not go back (another search since, say).
    int PutBackBulkDeleted(const platform::TrashedFile& trashed,
                           const std::optional<platform::FileStamp>& now);
    // The rows of the groups that members came back to.
    void ShowRestoredGroups(std::vector<int> groups);

    search::ResultTable& m_table;
    ResultsPage& m_page;
    search::ProgressCounters& m_progress;
    FileOperationsWindow m_window;
    func::FileActions m_fileActions = func::SystemFileActions();
    // The single deletes of this run of the program, last one last: what the undo puts back.
    std::vector<func::DeletedMember> m_deletedMembers;
    // The members that bulk deletes moved to the trash, by their path in the trash: what a
    // restore in the report window puts back.
    std::unordered_map<std::string, func::DeletedMember> m_bulkDeleted;
    GroupExportDialog m_export;
    bool m_editing = false;
    BackgroundOperation m_operation;
    Operation m_operationKind = Operation::Delete;
    // The running operation's progress; a new one for each operation.
    std::shared_ptr<func::BulkProgress> m_bulkProgress = std::make_shared<func::BulkProgress>();
    // The text that the report window shows once the operation has ended.
    std::function<QString()> m_finishedSummary;
};
