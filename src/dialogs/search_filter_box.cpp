/*
 * Builds the group box that narrows which files a search looks at: a minimum and a maximum size,
 * each a number with a unit, two check boxes for empty and hidden files, and an exclude list of
 * patterns edited through EntryListEditor. SetFilter turns search settings into widget contents,
 * and Filter reads them back. SizeText and SizeOf convert between a byte count and a number with a
 * unit. Any edit of a size number or unit re-checks that the minimum does not exceed the maximum,
 * shows or hides the warning line, and emits ValidityChanged.
 */
#include "dialogs/search_filter_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <limits>

#include "dialogs/entry_list_editor.h"
#include "func/no_del_list.h"

namespace {

// The shift for each unit item, in the combo box's order: bytes, KB, MB, GB. The number n with
// item i means n << kUnitShifts[i] bytes.
constexpr int kUnitShifts[] = {0, 10, 20, 30};

QComboBox* NewUnitBox(QWidget* parent) {
    auto* units = new QComboBox(parent);
    units->addItems({QStringLiteral("バイト"), QStringLiteral("KB"), QStringLiteral("MB"),
                     QStringLiteral("GB")});
    units->setToolTip(QStringLiteral("1KB = 1024バイト、1MB = 1024KB、1GB = 1024MB"));
    return units;
}

QLineEdit* NewSizeText(QWidget* parent) {
    auto* text = new QLineEdit(parent);
    // Nine digits in any unit stay far below 63 bits.
    text->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), text));
    text->setPlaceholderText(QStringLiteral("制限なし"));
    // Wide enough for the placeholder plus one digit, with a margin.
    text->setFixedWidth(text->fontMetrics().horizontalAdvance(QStringLiteral("制限なし0")) + 12);
    return text;
}

}  // namespace

// Returns `none` when the text does not parse (blank text included), is negative, names no unit
// item (for example -1), or would overflow. Otherwise it shifts the number by the unit's shift:
// "3" with item 1 gives 3 << 10 = 3072.
std::int64_t SizeOf(const QString& number, int unitItem, std::int64_t none) {
    bool ok = false;
    const qlonglong value = number.toLongLong(&ok);
    if (!ok || value < 0 || unitItem < 0 || unitItem >= static_cast<int>(std::size(kUnitShifts))) {
        return none;
    }
    const int shift = kUnitShifts[unitItem];
    // The shift stays within int64 only if the value is at most max >> shift.
    if (value > (std::numeric_limits<std::int64_t>::max() >> shift)) {
        return none;
    }
    return static_cast<std::int64_t>(value) << shift;
}

// Picks the largest unit that divides the size exactly, so the text is as short as possible. For
// 3072, the GB and MB items leave a remainder, and KB gives ("3", 1). For 1500 the result is
// ("1500", 0). Zero falls through to ("0", 0). For `none` or a negative size the result is blank
// text with item 0.
std::pair<QString, int> SizeText(std::int64_t size, std::int64_t none) {
    if (size == none || size < 0) {
        return {QString(), 0};
    }
    int item = static_cast<int>(std::size(kUnitShifts)) - 1;
    while (item > 0 && (size == 0 || size % (std::int64_t{1} << kUnitShifts[item]) != 0)) {
        --item;
    }
    return {QString::number(size >> kUnitShifts[item]), item};
}

SearchFilterBox::SearchFilterBox(QWidget* parent)
    : QGroupBox(QStringLiteral("検索するファイルの絞り込み"), parent) {
    MinSizeText = NewSizeText(this);
    MinSizeUnit = NewUnitBox(this);
    MaxSizeText = NewSizeText(this);
    MaxSizeUnit = NewUnitBox(this);
    EmptyFilesCheck = new QCheckBox(QStringLiteral("空のファイルも検索する"), this);
    HiddenFilesCheck = new QCheckBox(
        QStringLiteral("隠しファイル・フォルダ（名前が「.」で始まるもの）も検索する"), this);
    ExcludeText = new QLineEdit(this);
    ExcludeList = new QTreeWidget(this);
    ExcludeList->setColumnCount(1);
    ExcludeList->setHeaderLabels({QStringLiteral("除外リスト（*.tmp、node_modules、.git など）")});
    ExcludeList->setRootIsDecorated(false);
    ExcludeList->setUniformRowHeights(true);
    ExcludeList->setSortingEnabled(true);
    ExcludeList->sortByColumn(0, Qt::AscendingOrder);
    ExcludeList->header()->setSectionsClickable(false);
    ExcludeList->header()->setSortIndicatorShown(false);
    // Patterns are kept as typed: case counts in them.
    m_excludeEditor = new EntryListEditor(
        *ExcludeText, *ExcludeList, [](std::string entry) { return entry; }, this);
    const QString patternHelp = QStringLiteral(
        "ファイル名・フォルダ名に合うものを検索しません。* は任意の文字列、? は任意の1文字。"
        "「/」を含むパターンはパス全体に合わせます。大文字と小文字は区別します。");
    ExcludeText->setToolTip(patternHelp);
    ExcludeList->setToolTip(patternHelp);
    ExcludeList->setFixedHeight(ExcludeList->fontMetrics().height() * 6);
    SizeProblem = new QLabel(QStringLiteral("最小サイズが最大サイズを超えています"), this);
    SizeProblem->setStyleSheet(QStringLiteral("color: #c00000"));
    // Its line is kept when it is hidden: the box's layout stays the same whatever it says.
    QSizePolicy keepsRoom = SizeProblem->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    SizeProblem->setSizePolicy(keepsRoom);
    SizeProblem->setVisible(false);

    auto* layout = new QGridLayout(this);
    const auto sizeRow = [this](const QString& caption, QLineEdit* text, QComboBox* unit,
                                const QString& after) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(caption, this));
        row->addWidget(text);
        row->addWidget(unit);
        row->addWidget(new QLabel(after, this));
        row->addStretch();
        return row;
    };
    auto* sizes = new QHBoxLayout;
    sizes->addLayout(
        sizeRow(QStringLiteral("最小サイズ"), MinSizeText, MinSizeUnit, QStringLiteral("以上")));
    sizes->addLayout(
        sizeRow(QStringLiteral("最大サイズ"), MaxSizeText, MaxSizeUnit, QStringLiteral("以下")));
    layout->addLayout(sizes, 0, 0, 1, 2);
    layout->addWidget(SizeProblem, 1, 0, 1, 2);
    layout->addWidget(EmptyFilesCheck, 2, 0, 1, 2);
    layout->addWidget(HiddenFilesCheck, 3, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("追加する"), this), 4, 0);
    layout->addWidget(ExcludeText, 4, 1);
    layout->addWidget(ExcludeList, 5, 0, 1, 2);

    for (QLineEdit* text : {MinSizeText, MaxSizeText}) {
        connect(text, &QLineEdit::textChanged, this, &SearchFilterBox::SizeChanged);
    }
    for (QComboBox* unit : {MinSizeUnit, MaxSizeUnit}) {
        connect(unit, &QComboBox::currentIndexChanged, this, &SearchFilterBox::SizeChanged);
    }
    // Fills every widget from default-constructed settings, once the widgets and the exclude
    // editor exist.
    SetFilter({});
}

void SearchFilterBox::SetFilter(const func::SearchFilterSettings& filter) {
    constexpr std::int64_t none = func::SearchFilterSettings::kNoLimit;
    // A minimum of 0 is shown blank, like no minimum. Filter reads a blank minimum back as 0, so
    // the two round-trip alike.
    const auto [minText, minUnit] = SizeText(filter.MinSize == 0 ? none : filter.MinSize, none);
    MinSizeText->setText(minText);
    MinSizeUnit->setCurrentIndex(minUnit);
    const auto [maxText, maxUnit] = SizeText(filter.MaxSize, none);
    MaxSizeText->setText(maxText);
    MaxSizeUnit->setCurrentIndex(maxUnit);
    EmptyFilesCheck->setChecked(filter.EmptyFiles);
    HiddenFilesCheck->setChecked(filter.HiddenFiles);
    ExcludeText->clear();
    m_excludeEditor->SetEntries(filter.ExcludeList);
    // SetEntries shows the entries as they are, so the list is sorted and repeats and blanks are
    // removed here.
    m_excludeEditor->Tidy();
}

func::SearchFilterSettings SearchFilterBox::Filter() const {
    func::SearchFilterSettings filter;
    // A blank or unparsable minimum counts as 0. A blank maximum counts as kNoLimit.
    filter.MinSize = SizeOf(MinSizeText->text(), MinSizeUnit->currentIndex(), 0);
    filter.MaxSize = SizeOf(MaxSizeText->text(), MaxSizeUnit->currentIndex(),
                            func::SearchFilterSettings::kNoLimit);
    filter.EmptyFiles = EmptyFilesCheck->isChecked();
    filter.HiddenFiles = HiddenFilesCheck->isChecked();
    filter.ExcludeList = m_excludeEditor->Entries();
    // An in-place edit is only tidied when the focus leaves the list, so the entries are tidied
    // again here.
    func::TidyNoDelList(filter.ExcludeList);
    return filter;
}

// With no maximum, any minimum is valid. For example, a minimum of 2 KB (2048) with a maximum of 1
// KB (1024) is invalid.
bool SearchFilterBox::IsValid() const {
    const func::SearchFilterSettings filter = Filter();
    return filter.MaxSize == func::SearchFilterSettings::kNoLimit ||
           filter.MinSize <= filter.MaxSize;
}

// Runs on every change of a size number or unit. It emits the validity each time, even when it has
// not changed.
void SearchFilterBox::SizeChanged() {
    const bool valid = IsValid();
    SizeProblem->setVisible(!valid);
    emit ValidityChanged(valid);
}
