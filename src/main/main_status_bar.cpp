/*
 * Builds the main window's status bar from a painted progress panel, a phase label, a path label
 * and two labels at the right end, and updates them for searches and file operations. ShowStatus
 * and ShowOperation set their texts and then ask panel 0 to repaint, so the progress bar follows
 * each report. The phase, skipped and surplus labels go through ShowOrHide. A click on the skipped
 * label's link is passed on as SkippedLinkActivated.
 */
#include "main/main_status_bar.h"

#include <QLabel>

#include "dialogs/path_text.h"

namespace {

// Plain text, so a path with markup characters shows as it is.
QLabel* NewStatusPanel(QWidget* parent, const QString& name) {
    auto* panel = new QLabel(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setTextFormat(Qt::PlainText);
    return panel;
}

// Shows `text` in the label, hidden while it is empty.
void ShowOrHide(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

}  // namespace

MainStatusBar::MainStatusBar(ProgressPanel::Drawer drawProgress, QWidget* parent)
    : QStatusBar(parent) {
    setObjectName(QStringLiteral("SStatusBar"));
    setFixedHeight(25);
    setSizeGripEnabled(true);
    // The drawer is moved into the panel, which calls it to paint the progress bar.
    StatusPanel0 = new ProgressPanel(100, std::move(drawProgress), this);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel1 = NewStatusPanel(this, QStringLiteral("StatusPanel1"));
    StatusPanel1->setFixedWidth(100);
    // Only a search has a phase; once it is over, the panel's room goes to what it found.
    StatusPanel1->hide();
    StatusPanel2 = NewStatusPanel(this, QStringLiteral("StatusPanel2"));
    addWidget(StatusPanel0);
    addWidget(StatusPanel1);
    // Panel 2 takes the rest of the bar.
    addWidget(StatusPanel2, 1);
    // After a search: how many files and folders it could not look at; a click lists them.
    SkippedLabel = new QLabel(this);
    SkippedLabel->setObjectName(QStringLiteral("SkippedLabel"));
    // Rich text is needed for the link that ShowSkippedLink puts in.
    SkippedLabel->setTextFormat(Qt::RichText);
    SkippedLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                          Qt::LinksAccessibleByKeyboard);
    SkippedLabel->hide();
    addPermanentWidget(SkippedLabel);
    connect(SkippedLabel, &QLabel::linkActivated, this, &MainStatusBar::SkippedLinkActivated);
    SurplusLabel = new QLabel(this);
    SurplusLabel->setObjectName(QStringLiteral("SurplusLabel"));
    SurplusLabel->setTextFormat(Qt::PlainText);
    SurplusLabel->hide();
    addPermanentWidget(SurplusLabel);
}

void MainStatusBar::ShowStatus(const QString& phase, const QString& path) {
    // Only a changed phase goes through ShowOrHide, so an unchanged one leaves the panel's text
    // and visibility as they are.
    if (StatusPanel1->text() != phase) {
        ShowOrHide(StatusPanel1, phase);
    }
    if (StatusPanel2->text() != path) {
        StatusPanel2->setText(path);
    }
    StatusPanel0->update();
}

void MainStatusBar::ShowOperation(const QString& phase, const QString& progress,
                                  const std::string& path) {
    // Sets the text without changing whether panel 1 is visible.
    StatusPanel1->setText(phase);
    // With progress "3/10" the panel reads "3/10", then an ideographic space, then the shown form
    // of the path; with an empty path it reads "3/10" alone.
    StatusPanel2->setText(path.empty() ? progress
                                       : QStringLiteral("%1　%2").arg(progress, PathText(path)));
    StatusPanel0->update();
}

void MainStatusBar::ShowSkippedLink(const QString& text) {
    // The text is HTML-escaped before it goes into the anchor, so that it shows literally.
    ShowOrHide(SkippedLabel,
               text.isEmpty() ? QString()
                              : QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
}

void MainStatusBar::ShowSurplus(const QString& text) {
    ShowOrHide(SurplusLabel, text);
}
