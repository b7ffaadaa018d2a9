/*
 * Builds the main window and ties its menus, buttons, status bar and three tab pages (results,
 * search targets, must-not-delete list) to one shared result table. SearchButtonClick creates a
 * search job over that table. The job's reports arrive through SearchStarted, StatusUpdate,
 * PostGroupRow, PostContentMatches, PathSkipped and SearchFinished, and group rows are gathered
 * and handed to the group list in batches by a single-shot timer. Every file command is passed to
 * the FileOperationsController, which shares the table, the results page and the progress counters
 * with the search. Settings are read in the constructor and written on close. The destructor stops
 * searches and file operations before the table and the page lists go.
 */
#include "main/main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

#ifdef DOPPLET_DIGEST_CACHE
#include "cache/digest_cache.h"
#endif
#include "dialogs/About.h"
#include "dialogs/Delform.h"
#include "dialogs/Dirselect.h"
#include "dialogs/Fileinfo.h"
#include "dialogs/Opt_dialog.h"
#include "dialogs/Rename_dialog.h"
#include "dialogs/Skipped_list.h"
#include "dialogs/path_text.h"
#include "dialogs/placed_label.h"
#include "dialogs/program_icon.h"
#include "dialogs/radio_group.h"
#include "dialogs/search_filter_box.h"
#include "dialogs/single_press_shortcut.h"
#include "dialogs/user_dialogs.h"
#include "dialogs/window_font.h"
#include "dialogs/window_frame.h"
#include "main/byte_count_text.h"
#include "main/file_operations_controller.h"
#include "main/group_list_model.h"
#include "main/main_status_bar.h"
#include "main/member_list_input.h"
#include "main/no_delete_page.h"
#include "main/program_info.h"
#include "main/progress_panel.h"
#include "main/report_list.h"
#include "main/results_page.h"
#include "main/search_jobs.h"
#include "main/settings_io.h"
#include "main/targets_page.h"
#include "main/window_parts.h"

namespace {

#ifdef DOPPLET_DIGEST_CACHE
// Why the digest cache could not be used, in the user's words.
QString CacheFaultText(cache::Fault fault) {
    // Fault::None and Fault::Other break out of the switch and get the generic "cannot open" text
    // below, as does any value the switch does not name.
    switch (fault) {
        case cache::Fault::Damaged:
            return QStringLiteral("ファイルが壊れています");
        case cache::Fault::Locked:
            return QStringLiteral("ほかのプログラムが使用中です");
        case cache::Fault::ReadOnly:
            return QStringLiteral("書き込めません");
        case cache::Fault::Full:
            return QStringLiteral("ディスクがいっぱいです");
        case cache::Fault::NotACache:
            return QStringLiteral("Doppletのキャッシュではありません");
        case cache::Fault::None:
        case cache::Fault::Other:
            break;
    }
    return QStringLiteral("開けません");
}
#endif

// The stored filter as the search takes it.
search::SearchFilter SearchFilterOf(const func::SearchFilterSettings& settings) {
    // The copy below passes MinSize and MaxSize through unchanged, so an unlimited bound stays
    // unlimited only while both structures use the same no-limit value; this fails the build
    // otherwise.
    static_assert(search::SearchFilter::kNoLimit == func::SearchFilterSettings::kNoLimit);
    search::SearchFilter filter;
    filter.MinSize = settings.MinSize;
    filter.MaxSize = settings.MaxSize;
    filter.Excluded = settings.ExcludeList;
    filter.EmptyFiles = settings.EmptyFiles;
    filter.HiddenFiles = settings.HiddenFiles;
    return filter;
}

// The link kind that a stored number stands for; an unknown number is a hard link.
platform::LinkKind LinkKindOf(std::int64_t stored) {
    // For example, a stored 1 gives Clone, and 0, 2 or -1 each give Hard.
    return stored == 1 ? platform::LinkKind::Clone : platform::LinkKind::Hard;
}

// How long the group rows that a search hands over wait before they go into the list together.
constexpr int kRowFlushMs = 100;

}  // namespace

// The order of the steps matters. ConnectHandlers and EnableSearchCommands use the menu actions,
// status bar and buttons built first. BuildResultsPage creates m_fileOperations, which
// ConnectHandlers connects. LoadSettings reaches into the results and must-not-delete pages, so it
// runs after all three pages exist.
TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent),
      m_results(std::make_unique<search::ResultTable>()),
      m_jobs(new SearchJobs(this)) {
    // The program keeps nothing but its own settings file. Qt's file dialog (the report's save
    // dialog) would keep a history in QtProject.conf under the user's configuration folder; its
    // settings go to a place where nothing can be written instead.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    // OnSearchEnded clears m_searchStarting when the job that ended is the current one, including
    // a job that could not start its worker.
    connect(m_jobs, &SearchJobs::Ended, this, &TMainForm::OnSearchEnded);
    setWindowTitle(QStringLiteral("DoppletSearcher"));
    setWindowFlags(kMainWindowFrame);
    setWindowIcon(QIcon(ProgramPixmap(32)));
    setFont(WindowFont(QStringLiteral("ＭＳ ゴシック")));

    // The status bar must exist before the pages, because the file operations' ShowOperation
    // callback and ConnectHandlers refer to it.
    BuildMenus();
    BuildStatusBar();

    auto* central = new QWidget(this);
    auto* layout = NewColumn(central);
    PageControl = new QTabWidget(central);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    BuildCommandPanel();
    layout->addWidget(PageControl, 1);
    layout->addWidget(Panel1);
    setCentralWidget(central);

    // The dialogs of the window's own commands; the file commands' dialogs go to the file
    // operations with the results page.
    m_aboutBox = new TAboutBox(this);
    m_optionsDialog = new TOptSettingForm(this);
    BuildResultsPage();
    BuildTargetsPage();
    BuildNoDeletePage();
    PageControl->setCurrentWidget(TabSheet1);
    // PostGroupRow starts this timer only when it is not already running, so every row posted
    // within 100 ms of the first goes into the list in one Append.
    m_rowFlush = new QTimer(this);
    m_rowFlush->setSingleShot(true);
    m_rowFlush->setInterval(kRowFlushMs);
    connect(m_rowFlush, &QTimer::timeout, this, &TMainForm::FlushPendingRows);
    ConnectHandlers();

    // With position and total both zero, SStatusBarDrawPanel paints only the background and no
    // progress bar.
    m_progress.Set(0, 0);
    IniFileName = SettingsFileName();

    // ReadSettingsFile reads IniFileName, so the name has to be set on the line above first.
    LoadSettings();
    // The filter is installed only once the targets page exists, because each resize of the tab
    // widget calls FormResize, which sizes that page.
    PageControl->installEventFilter(this);
    ShowResultCount();
}

// The search job and a file operation both read or write the result table, so they are ended
// before the page is cleared and before m_results is freed.
TMainForm::~TMainForm() {
    DropMemberListEdit(m_resultsPage->MemberView());
    FinishAllSearches();
    // A file operation reads the result table too.
    m_fileOperations->AbandonOperation();
    // The page's lists read the result table, which goes before the window's children do.
    m_resultsPage->Clear();
    if (m_leaveResultsAtExit) {
        // The system takes it back at once; freeing a million groups' names one by one would
        // keep the process alive for a second after the window has gone. Kept reachable.
        static const search::ResultTable* const leftAtExit = m_results.release();
        (void)leftAtExit;
    }
}

// Actions whose object names are not set inline get them from the table at the end of this method.
void TMainForm::BuildMenus() {
    MenuFile = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    MenuFile->setObjectName(QStringLiteral("MenuFile"));
    // The undo puts back deleted files; it stands apart from 削除(&D), which takes a folder off
    // the target list and is not undone.
    MenuUndo = MenuFile->addAction(QStringLiteral("元に戻す(&U)"));
    // The platform's standard undo key; SinglePressShortcut is attached to the same action.
    MenuUndo->setShortcut(QKeySequence::Undo);
    // A held key puts back one file, not one per repeat.
    MenuUndo->setAutoRepeat(false);
    new SinglePressShortcut(MenuUndo);
    // Enabled by the file operations' UndoAvailable signal, connected in ConnectResultsPage.
    MenuUndo->setEnabled(false);
    MenuFile->addSeparator();
    MenuOpen = MenuFile->addAction(QStringLiteral(" 開く(&O)"));
    MenuRename = MenuFile->addAction(QStringLiteral("名前変更(&M)"));
    MenuMove = MenuFile->addAction(QStringLiteral("移動(&T)"));
    MenuDel = MenuFile->addAction(QStringLiteral("削除(&D)"));
    MenuFile->addSeparator();
    MenuPreview = MenuFile->addAction(QStringLiteral("まとめて削除の下見(&V)"));
    MenuBulkLink = MenuFile->addAction(QStringLiteral("まとめてリンクに置換(&L)"));
    MenuBulkLinkPreview = MenuFile->addAction(QStringLiteral("まとめてリンクに置換の下見(&K)"));
    MenuExport = MenuFile->addAction(QStringLiteral("検索結果の書き出し(&W)..."));
    MenuFile->addSeparator();
    MenuOptSet = MenuFile->addAction(QStringLiteral("動作設定(&S)"));
    MenuOptSet->setObjectName(QStringLiteral("MenuOptSet"));
    MenuFile->addSeparator();
    MenuExit = MenuFile->addAction(QStringLiteral("終了(&X)"));
    MenuExit->setObjectName(QStringLiteral("MenuExit"));

    MenuFind = menuBar()->addMenu(QStringLiteral("検索(&S)"));
    MenuFind->setObjectName(QStringLiteral("MenuFind"));
    MenuStart = MenuFind->addAction(QStringLiteral("開始(&B)"));
    MenuStart->setObjectName(QStringLiteral("MenuStart"));
    MenuStop = MenuFind->addAction(QStringLiteral("中断(&E)"));
    MenuStop->setObjectName(QStringLiteral("MenuStop"));
    // EnableSearchCommands switches this and MenuStart whenever a search or file operation starts
    // or ends.
    MenuStop->setEnabled(false);
    MenuFind->addSeparator();
    MenuSkipped = MenuFind->addAction(QStringLiteral("調べられなかったファイル(&L)..."));
    MenuSkipped->setObjectName(QStringLiteral("MenuSkipped"));
    // ShowSkippedCount enables it only after a search that skipped at least one path.
    MenuSkipped->setEnabled(false);
    MenuFind->addSeparator();
    // The digest cache: what earlier searches learned of the files' contents.
    MenuUseCache = MenuFind->addAction(QStringLiteral("キャッシュを使う(&U)"));
    MenuUseCache->setObjectName(QStringLiteral("MenuUseCache"));
    MenuUseCache->setCheckable(true);
    MenuUseCache->setChecked(true);
    MenuClearCache = MenuFind->addAction(QStringLiteral("キャッシュを消去(&C)"));
    MenuClearCache->setObjectName(QStringLiteral("MenuClearCache"));
#ifndef DOPPLET_DIGEST_CACHE
    // Without the cache build the item is hidden and unchecked. LoadSettings may still check it
    // through SetOptions, but the cache branch in SearchButtonClick is compiled out, so the check
    // changes nothing.
    MenuUseCache->setChecked(false);
    MenuUseCache->setVisible(false);
    MenuClearCache->setVisible(false);
#endif

    MenuHelp = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    MenuHelp->setObjectName(QStringLiteral("MenuHelp"));
    MenuAbout = MenuHelp->addAction(QStringLiteral("Doppletについて(&A)"));
    MenuAbout->setObjectName(QStringLiteral("MenuAbout"));

    // Names the actions that were created above without an object name.
    const std::pair<QAction*, const char*> named[] = {{MenuUndo, "MenuUndo"},
                                                      {MenuOpen, "MenuOpen"},
                                                      {MenuRename, "MenuRename"},
                                                      {MenuMove, "MenuMove"},
                                                      {MenuDel, "MenuDel"},
                                                      {MenuPreview, "MenuPreview"},
                                                      {MenuExport, "MenuExport"},
                                                      {MenuBulkLink, "MenuBulkLink"},
                                                      {MenuBulkLinkPreview, "MenuBulkLinkPreview"}};
    for (const auto& [action, name] : named) {
        action->setObjectName(QString::fromLatin1(name));
    }
}

void TMainForm::BuildStatusBar() {
    // The callback paints the search or operation progress in the bar from the shared counters in
    // m_progress.
    m_statusBar = new MainStatusBar(
        [this](QPainter& painter, const QRect& rect) { SStatusBarDrawPanel(painter, rect); }, this);
    setStatusBar(m_statusBar);
}

void TMainForm::BuildCommandPanel() {
    Panel1 = NewPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(68);
    SearchButton = NewButton(Panel1, QStringLiteral("検索する(&B)"), 104, 16, 105, 33);
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    StopButton = NewButton(Panel1, QStringLiteral("中断する(&E)"), 232, 16, 113, 33);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setEnabled(false);
    ExitButton = NewButton(Panel1, QStringLiteral("終了する"), 368, 16, 105, 33);
    ExitButton->setObjectName(QStringLiteral("ExitButton"));
    // Keyboard focus moves search, stop, exit, in the order the buttons sit on the panel.
    setTabOrder(SearchButton, StopButton);
    setTabOrder(StopButton, ExitButton);
}

// Each callback reads the window's setting when it is called, not when the page is built, so an
// option changed later in the dialog takes effect without rebuilding the page or the controller.
void TMainForm::BuildResultsPage() {
    KeepChoice keep;
    keep.NoDelEntries = [this] { return NoDelEntries(); };
    keep.Rule = [this] { return KeepRuleSetting; };
    m_resultsPage = new ResultsPage(*m_results, std::move(keep), PageControl);
    TabSheet1 = m_resultsPage;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl->addTab(TabSheet1, QStringLiteral("検索結果"));

    FileOperationsWindow window;
    window.Window = this;
    window.RenameDialog = new TRenameDialog(this);
    window.FolderDialog = new TDirSelectDialog(this);
    window.InfoDialog = new TFileInfoDialog(this);
    window.ReportWindow = new TDelListForm(this);
    window.NoDelEntries = [this] { return NoDelEntries(); };
    window.ProtectingEntry = [this](const std::string& path) {
        return m_noDeletePage->ProtectingEntry(path);
    };
    window.KeepRule = [this] { return KeepRuleSetting; };
    window.LinkKind = [this] { return LinkKindSetting; };
    window.FlushPendingRows = [this] { FlushPendingRows(); };
    // m_searchStarting covers the time between SearchButtonClick and the job's SearchStarted, when
    // IsSearching is still false but a job already exists.
    window.IsSearching = [this] { return IsSearching() || m_searchStarting; };
    window.ShowOperation = [this](const QString& phase, const QString& progress,
                                  const std::string& path) {
        m_statusBar->ShowOperation(phase, progress, path);
    };
    // The controller shares m_progress with the search; both feed the one progress bar in the
    // status bar.
    m_fileOperations = new FileOperationsController(*m_results, *m_resultsPage, m_progress,
                                                    std::move(window), this);
}

void TMainForm::BuildTargetsPage() {
    m_targetsPage = new TargetsPage(PageControl);
    m_targetsPage->setObjectName(QStringLiteral("TabSheet2"));
    PageControl->addTab(m_targetsPage, QStringLiteral("検索対象"));
}

void TMainForm::BuildNoDeletePage() {
    m_noDeletePage = new NoDeletePage(PageControl);
    m_noDeletePage->setObjectName(QStringLiteral("TabSheet3"));
    PageControl->addTab(m_noDeletePage, QStringLiteral("ファイル操作設定"));
}

// Must run after every page and the file operations exist, because it connects their signals; the
// results page's own signals are wired in ConnectResultsPage.
void TMainForm::ConnectHandlers() {
    connect(SearchButton, &QPushButton::clicked, this, &TMainForm::SearchButtonClick);
    connect(MenuStart, &QAction::triggered, this, &TMainForm::SearchButtonClick);
    connect(StopButton, &QPushButton::clicked, this, &TMainForm::StopButtonClick);
    connect(MenuStop, &QAction::triggered, this, &TMainForm::StopButtonClick);
    connect(ExitButton, &QPushButton::clicked, this, &TMainForm::ExitButtonClick);
    connect(MenuExit, &QAction::triggered, this, &TMainForm::ExitButtonClick);
    connect(MenuOptSet, &QAction::triggered, this, &TMainForm::MenuOptSetClick);
    connect(MenuAbout, &QAction::triggered, this, &TMainForm::MenuAboutClick);
    connect(MenuSkipped, &QAction::triggered, this, &TMainForm::MenuSkippedClick);
    connect(MenuClearCache, &QAction::triggered, this, &TMainForm::MenuClearCacheClick);
    connect(m_statusBar, &MainStatusBar::SkippedLinkActivated, this, &TMainForm::MenuSkippedClick);

    connect(MenuDel, &QAction::triggered, this, &TMainForm::DelButtonClick);
    connect(MenuUndo, &QAction::triggered, this, &TMainForm::MenuUndoClick);

    ConnectResultsPage();
    // The must-not-delete list may have changed on its page.
    connect(PageControl, &QTabWidget::currentChanged, this, &TMainForm::MarkKeptMembers);
    AttachMemberListInput(m_resultsPage->MemberView(), *m_fileOperations);
}

void TMainForm::ConnectResultsPage() {
    ResultsPage* page = m_resultsPage;
    connect(page->GroupView()->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TMainForm::SameListColumnClick);
    connect(page->GroupView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainForm::SameListSelectItem);
    connect(&page->Groups(), &GroupListModel::SurplusBytesChanged, this,
            &TMainForm::ShowSurplusBytes);
    connect(m_fileOperations, &FileOperationsController::UndoAvailable, MenuUndo,
            &QAction::setEnabled);
    connect(m_fileOperations, &FileOperationsController::BusyChanged, this,
            &TMainForm::FileOperationBusy);
    // Esc stops a running file operation; otherwise it stays with the widget that has the focus.
    m_stopShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // FileOperationBusy enables it only while an operation runs, so Esc reaches the focused widget
    // at all other times.
    m_stopShortcut->setEnabled(false);
    connect(m_stopShortcut, &QShortcut::activated, m_fileOperations,
            &FileOperationsController::StopOperation);
    connect(page, &ResultsPage::OpenRequested, this, &TMainForm::OpenButtonClick);
    connect(MenuOpen, &QAction::triggered, this, &TMainForm::OpenButtonClick);
    connect(page->MemberView(), &QAbstractItemView::doubleClicked, this,
            &TMainForm::OpenButtonClick);
    connect(page, &ResultsPage::RenameRequested, this, &TMainForm::RenameButtonClick);
    connect(MenuRename, &QAction::triggered, this, &TMainForm::RenameButtonClick);
    connect(page, &ResultsPage::MoveRequested, this, &TMainForm::MoveButtonClick);
    connect(MenuMove, &QAction::triggered, this, &TMainForm::MoveButtonClick);
    connect(page, &ResultsPage::DeleteRequested, this, &TMainForm::FileDelButtonClick);
    connect(page, &ResultsPage::LinkRequested, this, &TMainForm::DetailLinkClick);
    connect(page, &ResultsPage::PropertiesRequested, this, &TMainForm::DetailPropertyClick);
    connect(page, &ResultsPage::BulkDeleteRequested, this, &TMainForm::AllDeleteClick);
    connect(page, &ResultsPage::PreviewRequested, this, &TMainForm::PreviewDeleteClick);
    connect(MenuPreview, &QAction::triggered, this, &TMainForm::PreviewDeleteClick);
    // Bulk link replacement and its preview go straight to the controller, with no window handler
    // in between.
    connect(MenuBulkLink, &QAction::triggered, m_fileOperations,
            &FileOperationsController::BulkReplaceWithLinks);
    connect(MenuBulkLinkPreview, &QAction::triggered, m_fileOperations,
            &FileOperationsController::PreviewBulkLinks);
    connect(MenuExport, &QAction::triggered, this, &TMainForm::ExportClick);
}

bool TMainForm::IsSearching() const {
    return m_searching;
}

void TMainForm::SetSearching(bool running) {
    m_searching = running;
    EnableSearchCommands();
}

// Called with false when an operation ends, including one stopped from closeEvent.
void TMainForm::FileOperationBusy(bool busy) {
    m_stopShortcut->setEnabled(busy);
    EnableSearchCommands();
    // The operation may have been asked to end with the window.
    if (!busy && m_closeWhenIdle) {
        // The flag is cleared before close() so that the new closeEvent, now finding nothing busy,
        // saves the settings and closes normally instead of looping back here.
        m_closeWhenIdle = false;
        close();
    }
}

// MenuClearCache follows the search alone, and MenuOptSet follows the file operation alone; the
// start and stop commands follow both.
void TMainForm::EnableSearchCommands() {
    // 中断する stops a search or a file operation; while either runs, no search starts and the
    // options stay as they are.
    const bool running = IsSearching() || m_fileOperations->IsBusy();
    // The command that becomes possible is enabled first and takes the focus from the one that
    // becomes impossible, so that the focus never falls to 終了する on its own: a Space or Enter
    // then would end the program and the results with it.
    QPushButton* now = running ? StopButton : SearchButton;
    QPushButton* gone = running ? SearchButton : StopButton;
    now->setEnabled(true);
    MenuStart->setEnabled(!running);
    MenuStop->setEnabled(running);
    MenuClearCache->setEnabled(!IsSearching());
    MenuOptSet->setEnabled(!m_fileOperations->IsBusy());
    // If the button losing its enabled state holds the focus, the focus goes to the now-enabled
    // button, except after a run has ended with results on screen. In that case it goes to the
    // group list.
    if (gone->hasFocus()) {
        const bool resultsShown =
            PageControl->currentWidget() == TabSheet1 && m_resultsPage->Groups().Count() > 0;
        QWidget* next =
            running || !resultsShown ? static_cast<QWidget*>(now) : m_resultsPage->GroupView();
        next->setFocus(Qt::OtherFocusReason);
    }
    gone->setEnabled(false);
}

// The filter is installed on PageControl only; the watched check keeps resizes of any other
// watched object from refitting the targets page.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PageControl && event->type() == QEvent::Resize) {
        FormResize();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FormResize() {
    m_targetsPage->FitTo(PageControl->size());
}

// While an operation runs the dialog does not open at all, because accepting a new compare mode
// would clear the lists the operation is working on.
void TMainForm::MenuOptSetClick() {
    // A new compare mode empties the lists that a file operation brings up to date.
    if (m_fileOperations->IsBusy()) {
        return;
    }
    // The dialog is filled from the window's current settings each time, so a cancelled dialog
    // leaves nothing behind the next time it opens.
    m_optionsDialog->SPriority->SetItemIndex(TOptSettingForm::PriorityItemOf(PriorityClass));
    m_optionsDialog->SearchMode->SetItemIndex(CompareModeSetting);
    m_optionsDialog->FilterBox->SetFilter(SearchFilterSetting);
    m_optionsDialog->KeepChoice->SetItemIndex(static_cast<int>(KeepRuleSetting));
    m_optionsDialog->LinkChoice->SetItemIndex(static_cast<int>(LinkKindSetting));
    if (UserDialogs::Exec(*m_optionsDialog) != QDialog::Accepted) {
        return;
    }
    // The current class is passed as the fallback for an item index that PriorityClassOf cannot
    // map.
    PriorityClass =
        TOptSettingForm::PriorityClassOf(m_optionsDialog->SPriority->ItemIndex(), PriorityClass);
    SearchFilterSetting = m_optionsDialog->FilterBox->Filter();
    KeepRuleSetting = func::KeepRuleOf(m_optionsDialog->KeepChoice->ItemIndex());
    LinkKindSetting = LinkKindOf(m_optionsDialog->LinkChoice->ItemIndex());
    MarkKeptMembers();
    // The mode choice's item index is taken as the CompareMode value itself.
    const auto mode = static_cast<search::CompareMode>(m_optionsDialog->SearchMode->ItemIndex());
    if (mode == CompareModeSetting) {
        return;
    }
    // Only a changed mode clears the results. The rows that a file operation deleted are forgotten
    // first, then the lists found under the old mode are emptied.
    CompareModeSetting = mode;
    m_resultsPage->ShowCompareMode(mode);
    ForgetDeletedRows();
    m_resultsPage->Clear();
    ShowResultCount();
}

void TMainForm::MenuAboutClick() {
    m_aboutBox->ProductName->setText(QStringLiteral("Dopplet"));
    m_aboutBox->Version->setText(QStringLiteral(DOPPLET_VERSION));
    m_aboutBox->Copyright->setText(QStringLiteral(DOPPLET_RIGHTS));
    // The readme path is taken relative to the executable's folder; cleanPath removes any "." or
    // ".." in the joined path before it becomes a file URL.
    const QString readme = QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                                           QStringLiteral(DOPPLET_README_FROM_PROGRAM));
    // The "\r\n" puts the URL on the line after the heading.
    m_aboutBox->OtherInfo->setText(QStringLiteral("サポートページ\r\n") +
                                   QUrl::fromLocalFile(readme).toString());
    UserDialogs::Exec(*m_aboutBox);
}

void TMainForm::ExitButtonClick() {
    close();
}

// A busy file operation always makes this close wait; otherwise the window closes only if stopping
// and saving the settings succeed.
void TMainForm::closeEvent(QCloseEvent* event) {
    if (m_fileOperations->IsBusy()) {
        // The operation ends after the file in hand; the window closes once it has.
        event->ignore();
        // IsBusy is checked again after the answer because the operation may have ended while the
        // question was open. Then no BusyChanged(false) is left to act on m_closeWhenIdle, so the
        // flag stays clear and the user closes again.
        if (UserDialogs::Show(this, QMessageBox::Warning,
                              QStringLiteral("ファイル操作の途中です。中止して終了しますか？"),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) == QMessageBox::Yes &&
            m_fileOperations->IsBusy()) {
            m_closeWhenIdle = true;
            m_fileOperations->StopOperation();
        }
        return;
    }
    // When the settings file cannot be written the window stays open, and its results stay with
    // it.
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // main connects this with a queued connection to quit, so the event loop ends after this close
    // has fully finished.
    emit Closed();
}

// StopButtonClick returns only once a running search is no longer live, so the settings are
// written with no job still running.
bool TMainForm::FormClose() {
    StopButtonClick();
    return SaveSettings();
}

// The load state is kept so that WriteSettingsFile can take into account how the file was found
// when it is later overwritten.
void TMainForm::LoadSettings() {
    const func::LoadedSettings loaded = func::ReadSettingsFile(IniFileName);
    // The values are applied before the window is shown, so its placement and options are in
    // effect at the first paint.
    m_settingsFileState = loaded.State;
    const func::Settings& settings = loaded.Values;
    PlaceWindow(*this, settings);
    // A stored mode that the program does not know is kept as it is.
    SetOptions({settings.PriorityClass,
                static_cast<search::CompareMode>(settings.CompareModeSetting), settings.Filter,
                func::KeepRuleOf(settings.KeepRuleSetting), LinkKindOf(settings.LinkKindSetting),
                settings.UseCache});
    SetNoDelEntries(settings.NoDelList);
    TidyNoDelList();
    // Said once the window is on the screen.
    const QString warning = LoadWarning(loaded, IniFileName);
    // The queued call runs only once the event loop is going, which is after main has shown the
    // window.
    if (!warning.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this, warning] { UserDialogs::Show(this, QMessageBox::Warning, warning); },
            Qt::QueuedConnection);
    }
}

// The must-not-delete list is tidied first, so the entries written are the ones the page shows
// after tidying.
bool TMainForm::SaveSettings() {
    TidyNoDelList();
    func::Settings settings;
    StorePlacement(*this, settings);
    const WindowOptions options = Options();
    settings.PriorityClass = options.PriorityClass;
    settings.CompareModeSetting = options.CompareMode;
    settings.Filter = options.Filter;
    settings.KeepRuleSetting = static_cast<std::int32_t>(options.Keep);
    settings.LinkKindSetting = static_cast<std::int32_t>(options.Link);
    settings.UseCache = options.UseCache;
    settings.NoDelList = NoDelEntries();
    // False here makes FormClose fail, and closeEvent then ignores the close.
    return WriteSettingsFile(*this, IniFileName, settings, m_settingsFileState);
}

void TMainForm::AddButtonClick() {
    m_targetsPage->AddBrowsedFolder();
}

void TMainForm::DelButtonClick() {
    m_targetsPage->RemoveSelected();
}

// Each folder is added in the given order, then the targets page is brought to the front so the
// user sees what the command line added.
void TMainForm::AddTargets(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        m_targetsPage->AddFolder(folder);
    }
    PageControl->setCurrentWidget(m_targetsPage);
}

void TMainForm::AddTextKeyPress(char key) {
    // Only Enter adds the typed entry; every other key is ignored here.
    if (key == '\r') {
        m_noDeletePage->AddTyped();
    }
}

void TMainForm::NoDelListEdited(QTreeWidgetItem* row) {
    m_noDeletePage->Edited(row);
}

void TMainForm::NoDelListExit() {
    TidyNoDelList();
}

void TMainForm::TidyNoDelList() {
    m_noDeletePage->Tidy();
}

std::vector<std::string> TMainForm::NoDelEntries() const {
    return m_noDeletePage->Entries();
}

void TMainForm::SetNoDelEntries(const std::vector<std::string>& entries) {
    m_noDeletePage->SetEntries(entries);
}

// The cache choice is kept nowhere but the menu item's check state, so it is read from there.
WindowOptions TMainForm::Options() const {
    return {PriorityClass,   CompareModeSetting, SearchFilterSetting,
            KeepRuleSetting, LinkKindSetting,    MenuUseCache->isChecked()};
}

// Setting the compare mode also updates its display on the results page; this does not clear any
// lists, unlike a mode change in MenuOptSetClick.
void TMainForm::SetOptions(const WindowOptions& options) {
    PriorityClass = options.PriorityClass;
    CompareModeSetting = options.CompareMode;
    m_resultsPage->ShowCompareMode(CompareModeSetting);
    SearchFilterSetting = options.Filter;
    KeepRuleSetting = options.Keep;
    LinkKindSetting = options.Link;
    MenuUseCache->setChecked(options.UseCache);
}

void TMainForm::OpenButtonClick() {
    m_fileOperations->Open();
}

void TMainForm::RenameButtonClick() {
    m_fileOperations->Rename();
}

void TMainForm::MoveButtonClick() {
    m_fileOperations->Move();
}

void TMainForm::FileDelButtonClick() {
    m_fileOperations->Delete();
}

void TMainForm::DetailLinkClick() {
    m_fileOperations->ReplaceWithLink();
}

void TMainForm::DetailPropertyClick() {
    m_fileOperations->ShowProperties();
}

void TMainForm::AllDeleteClick() {
    m_fileOperations->BulkDelete();
}

void TMainForm::PreviewDeleteClick() {
    m_fileOperations->PreviewBulkDelete();
}

void TMainForm::ExportClick() {
    m_fileOperations->Export();
}

void TMainForm::MenuUndoClick() {
    m_fileOperations->Undo();
}

void TMainForm::SetFileActions(func::FileActions actions) {
    m_fileOperations->SetFileActions(std::move(actions));
}

void TMainForm::DetailListEditing() {
    m_fileOperations->EditStarted();
}

void TMainForm::EndInPlaceEdit() {
    m_fileOperations->EditEnded();
}

// While a cell is being edited in place, Delete belongs to the text editor and must not delete the
// file.
void TMainForm::DetailListKeyDown(int key) {
    if (!m_fileOperations->IsEditing() && key == Qt::Key_Delete) {
        m_fileOperations->Delete();
    }
}

void TMainForm::ShowResultCount() {
    // The group list's header counts its rows itself.
    ShowSurplusBytes();
}

// The surplus is shown only in content mode, after the search, with at least one listed group; in
// every other case the text is cleared.
void TMainForm::ShowSurplusBytes() {
    // In the name modes the copies of a group need not hold the same bytes. While a search runs,
    // the bar's room goes to the path that it is at.
    const bool shown = CompareModeSetting == search::kCompareContent && !IsSearching() &&
                       m_resultsPage->Groups().Count() > 0;
    m_statusBar->ShowSurplus(shown ? QStringLiteral("余分なコピー %1 バイト")
                                         .arg(ByteCountText(m_resultsPage->Groups().SurplusBytes()))
                                   : QString());
}

// Flushing first puts the gathered rows into the list, so the sort covers them too.
void TMainForm::SameListColumnClick(int column) {
    // Rows added later go to the end.
    FlushPendingRows();
    m_resultsPage->SortGroupsBy(column);
}

void TMainForm::SameListSelectItem() {
    m_resultsPage->ShowSelectedGroup();
}

void TMainForm::MarkKeptMembers() {
    m_resultsPage->Shown().MarkKeptMembers();
}

// The counters may be advanced from another thread, hence the atomic loads. The two values are
// read separately, so position can briefly exceed total, and the clamp keeps the bar inside the
// panel.
void TMainForm::SStatusBarDrawPanel(QPainter& painter, const QRect& rect) {
    painter.fillRect(rect, palette().color(QPalette::Button));
    const std::int32_t position = m_progress.Position.load(std::memory_order_relaxed);
    const std::int32_t total = m_progress.Total.load(std::memory_order_relaxed);
    // Zero means nothing is in progress, so only the background is painted; this also keeps the
    // division below from dividing by zero.
    if (position == 0 || total == 0) {
        return;
    }
    // Computed in 64 bits so that a large count cannot overflow; never wider than the panel.
    const std::int64_t right = std::min<std::int64_t>(
        static_cast<std::int64_t>(rect.width()) * position / total, rect.right() + 1);
    // For example, with width 200, position 50 and total 200, right is 50 and the bar fills from x
    // 1 to 49. With position 1 and total 1000, right is 0 and nothing is drawn.
    if (right <= rect.left() + 1) {
        return;
    }
    painter.fillRect(QRect(QPoint(rect.left() + 1, rect.top() + 1),
                           QPoint(static_cast<int>(right) - 1, rect.bottom())),
                     QColor(0, 0, 255));
}

// Even if Resume fails, m_searchStarting blocks a new search until OnSearchEnded sees that job
// end.
void TMainForm::SearchButtonClick() {
    // Only one search runs at a time: the commands switch only when the job's SearchStarted has
    // run, so a second command before that is turned away here.
    if (m_searchStarting || IsSearching() || m_fileOperations->IsBusy()) {
        return;
    }
    m_results->Group(0).MemberCount = 0;
    // The chosen priority class is applied before the job starts; SearchFinished sets its own
    // class afterwards.
    ApplyPriorityClass(PriorityClass);

    auto* job = new search::SFileSearch(*this, *m_results, m_progress);
    job->SetMode(CompareModeSetting);
    job->SetFilter(SearchFilterOf(SearchFilterSetting));
    // The name modes' member list says which copies really match.
    job->SetContentMatches(true);
    // Dropping the last search's cache here means ShowCacheProblem later reports only the cache of
    // this search, or nothing when none is used.
    m_digestCache.reset();
#ifdef DOPPLET_DIGEST_CACHE
    if (MenuUseCache->isChecked() && CompareModeSetting == search::kCompareContent) {
        m_digestCache = std::make_shared<cache::DigestCache>(CacheFile());
        job->SetContentMemory(m_digestCache);
    }
#endif
    // SearchJob is a shared signal object, and what StopButtonClick and FinishAllSearches act on;
    // the job itself is not kept by the window.
    SearchJob = job->Signal();
    m_jobs->Track(SearchJob);
    m_searchStarting = true;
    // The second message opens only when the first is closed, through the first dialog's
    // completion callback.
    if (!job->Resume()) {
        // No worker could be started: the job has ended already, and says nothing itself.
        UserDialogs::Open(
            this, QString::fromUtf8(search::kMessageOutOfMemory), Qt::NonModal, [this] {
                UserDialogs::Open(this, QString::fromUtf8(search::kMessageError), Qt::NonModal, {});
            });
        return;
    }

    // Reached only when the worker started; a failed start leaves the size label as it was.
    m_resultsPage->SizeLabel()->clear();
}

// With no search running, the same command stops a file operation, if any.
void TMainForm::StopButtonClick() {
    if (!IsSearching()) {
        m_fileOperations->StopOperation();
        return;
    }
    // A local copy keeps the signal alive even if SearchJob is replaced while hand-overs are
    // served below.
    const std::shared_ptr<search::SearchSignal> signal = SearchJob;
    signal->RequestStop();
    // The wait keeps serving the job's hand-overs to the window thread, so a job that is waiting
    // for the window thread can still reach its end and stop being live.
    m_jobs->ServeHandOversUntil([this, &signal] { return !m_jobs->IsLive(signal.get()); });
}

// Returns the folders to search as the targets page lists them at this moment. Everything left
// from the previous search is cleared: pending rows, the rows deleted earlier, the page lists and
// the skipped paths.
std::vector<std::string> TMainForm::SearchStarted() {
    m_searchStarting = false;
    std::vector<std::string> rows = m_targetsPage->Targets();
    SetSearching(true);
    m_pendingGroups.clear();
    ForgetDeletedRows();
    m_resultsPage->Clear();
    ShowResultCount();
    // What the last search could not look at is no longer what the lists show.
    if (SkippedList != nullptr) {
        SkippedList->ShowPaths(nullptr);
    }
    // A new vector rather than a cleared one, so a list handed earlier to ShowPaths is not emptied
    // out from under its window.
    m_skipped = std::make_shared<std::vector<search::SkippedPath>>();
    ShowSkippedCount();
    emit SearchStateChanged(true);
    return rows;
}

void TMainForm::StatusUpdate(const search::StatusReport& report) {
    m_statusBar->ShowStatus(QString::fromStdString(report.PhaseText), PathText(report.StatusText));
}

// Only groups with at least two members and a non-empty member list are listed. Outside a search
// each row goes in at once; during one it waits for the flush timer.
void TMainForm::PostGroupRow(int groupIndex) {
    const search::ResultGroup& group = m_results->Group(groupIndex);
    if (group.MemberCount < 2 || group.Members.empty()) {
        return;
    }
    m_pendingGroups.push_back(groupIndex);
    // While a search runs, the rows of a moment go into the list together: the list lays itself
    // out once for them instead of once for every row.
    if (!IsSearching()) {
        // Outside a search, PostGroupRow adds the row to the list before it returns.
        FlushPendingRows();
    } else if (!m_rowFlush->isActive()) {
        m_rowFlush->start();
    }
}

// Matches are applied slot by slot up to the shorter of the two lists, so extra matches or members
// without a match are left as they are, and free member slots are skipped.
void TMainForm::PostContentMatches(int groupIndex,
                                   const std::vector<search::ContentMatch>& matches) {
    std::vector<search::ResultMember>& members = m_results->Group(groupIndex).Members;
    for (std::size_t slot = 0; slot < std::min(matches.size(), members.size()); ++slot) {
        search::ResultMember& member = members[slot];
        if (member.IsFree()) {
            continue;
        }
        member.Content = matches[slot];
    }
    // The search compared every member with the one in slot 0.
    m_resultsPage->Shown().SetContentReference(groupIndex, 0);
    // The references are set before the refresh, so the shown contents are compared against slot
    // 0.
    m_resultsPage->Shown().RefreshContents();
}

void TMainForm::PathSkipped(const search::SkippedPath& skipped) {
    // Only kept while the search runs: the window tells of them when it ends.
    m_skipped->push_back(skipped);
}

// Also called before each clear of the results page, in SearchStarted and on a mode change.
void TMainForm::ForgetDeletedRows() {
    m_fileOperations->ForgetDeletedRows();
}

// Nothing is shown while a search runs, even though paths may already have been gathered; an open
// skipped-files window is refreshed only when it is visible.
void TMainForm::ShowSkippedCount() {
    const bool shown = !IsSearching() && !m_skipped->empty();
    MenuSkipped->setEnabled(shown);
    m_statusBar->ShowSkippedLink(shown ? SkippedCountText(*m_skipped) : QString());
    if (shown && SkippedList != nullptr && SkippedList->isVisible()) {
        SkippedList->ShowPaths(m_skipped);
    }
}

// The window is created on first use and kept afterwards, with this window as its parent.
void TMainForm::MenuSkippedClick() {
    if (IsSearching()) {
        return;
    }
    if (SkippedList == nullptr) {
        SkippedList = new TSkippedListForm(this);
    }
    SkippedList->ShowPaths(m_skipped);
    SkippedList->show();
    SkippedList->raise();
    SkippedList->activateWindow();
}

// Called by the timer, by a column click before sorting, by SearchFinished, and by the file
// operations through their FlushPendingRows callback.
void TMainForm::FlushPendingRows() {
    // The timer is stopped even when nothing is pending, so a timeout already queued for this
    // batch finds the list empty and does nothing.
    m_rowFlush->stop();
    if (m_pendingGroups.empty()) {
        return;
    }
    // Append adds all the gathered groups at the end in one call, so the list lays itself out once
    // for the whole batch.
    m_resultsPage->Groups().Append(m_pendingGroups);
    m_pendingGroups.clear();
    ShowResultCount();
}

// Rows are flushed before the searching state ends, so the counts and the surplus shown just after
// include every group found.
void TMainForm::SearchFinished() {
    FlushPendingRows();
    SetSearching(false);
    ShowCacheProblem();
    ShowResultCount();
    ShowSkippedCount();
    ApplyPriorityClass(32);
    emit SearchStateChanged(false);
}

// An empty CacheFileName means the library's default cache file; in builds without the cache the
// name is returned as it is.
std::string TMainForm::CacheFile() const {
#ifdef DOPPLET_DIGEST_CACHE
    return CacheFileName.empty() ? cache::DefaultCacheFile() : CacheFileName;
#else
    return CacheFileName;
#endif
}

// Only a search that used the cache can have a problem to report; the first problem recorded is
// shown in the status bar.
void TMainForm::ShowCacheProblem() {
#ifdef DOPPLET_DIGEST_CACHE
    if (!m_digestCache) {
        return;
    }
    const cache::Problem problem = m_digestCache->FirstProblem();
    if (!problem) {
        return;
    }
    const QString reason = CacheFaultText(problem.Kind);
    // WhileWriting tells apart a search that could not update the cache from one that ran without
    // using it.
    m_statusBar->ShowStatus({}, problem.WhileWriting
                                    ? QStringLiteral("キャッシュを更新できませんでした（%1）: %2")
                                          .arg(reason, PathText(m_digestCache->Path()))
                                    : QStringLiteral("キャッシュを使わずに検索しました（%1）: %2")
                                          .arg(reason, PathText(m_digestCache->Path())));
#endif
}

// Refused during a search, which may be using the cache file.
void TMainForm::MenuClearCacheClick() {
#ifdef DOPPLET_DIGEST_CACHE
    if (IsSearching()) {
        return;
    }
    // The window's handle on the last search's cache is dropped before the file is removed;
    // ShowCacheProblem then has nothing left to report.
    m_digestCache.reset();
    const std::string file = CacheFile();
    const cache::Problem problem = cache::RemoveStore(file);
    if (problem) {
        UserDialogs::Show(this, QMessageBox::Warning,
                          QStringLiteral("キャッシュを消去できませんでした（%1）: %2")
                              .arg(CacheFaultText(problem.Kind), PathText(file)));
        return;
    }
    m_statusBar->ShowStatus({}, QStringLiteral("キャッシュを消去しました"));
#endif
}

void TMainForm::ApplyPriorityClass(int priorityClass) {
    m_jobs->ApplyPriorityClass(priorityClass);
}

// Waits, as the name says, through m_jobs until the procedure has run; PostToWindowThread below
// only queues it.
void TMainForm::RunOnWindowThread(const std::function<void()>& procedure) {
    m_jobs->RunOnWindowThread(procedure);
}

void TMainForm::PostToWindowThread(std::function<void()> procedure) {
    m_jobs->PostToWindowThread(std::move(procedure));
}

void TMainForm::ShowMessage(const std::string& text) {
    m_jobs->ShowMessage(text);
}

// The starting flag is cleared only for the current job, so an older job ending late does not
// unblock a start that is still in progress.
void TMainForm::OnSearchEnded(const search::SearchSignal* signal) {
    if (m_searchStarting && SearchJob.get() == signal) {
        m_searchStarting = false;  // it ended before SearchStarted (out of memory at its start)
    }
    emit SearchJobEnded();
}

// A running search is asked to stop first, then every job that m_jobs tracks is brought to its end
// before the destructor goes on.
void TMainForm::FinishAllSearches() {
    if (IsSearching()) {
        SearchJob->RequestStop();
    }
    m_jobs->FinishAll();
}
