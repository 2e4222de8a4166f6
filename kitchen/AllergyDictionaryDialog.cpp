/*
 * Edits the allergy dictionary held in a KitchenStore and tries out how a note is read. reload
 * builds an AllergyReader from the store, then refills the groups, terms and unmapped-notes tables
 * and the reading; every save or remove ends in reload, so the reader and all three tables follow
 * the store. Typing in the note box shows the reader's verdict at once. Choosing an unmapped note
 * copies it into that box, and useSelection carries the selected words into the term form on the
 * words tab.
 */
#include "kitchen/AllergyDictionaryDialog.h"

#include "data/Session.h"
#include "data/Workstation.h"
#include "kitchen/core/store/KitchenStore.h"
#include "ui/ModalSeam.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace galloran
{

namespace
{

// Pairs a TermKind with its Thai caption. kKinds' order is the order of the kind combo box.
struct KindName {
    TermKind kind;
    const char* thai;
};

const KindName kKinds[] = {
    {TermKind::Allergen, "สารก่อภูมิแพ้"},
    {TermKind::Exclusion, "ไม่ใช่สารก่อภูมิแพ้ (คำยกเว้น)"},
    {TermKind::Negation, "คำปฏิเสธการแพ้"},
    {TermKind::Cue, "คำบ่งชี้การแพ้"},
    {TermKind::NotFood, "ไม่ใช่การแพ้อาหาร (ยา ฝุ่น ฯลฯ)"},
};

// Returns an empty string for a kind missing from kKinds.
QString kindName(TermKind kind)
{
    for (const KindName& k : kKinds)
        if (k.kind == kind)
            return QString::fromUtf8(k.thai);
    return {};
}

// No ItemIsEditable flag, so cells cannot be edited in place; changes go only through the forms
// and their save buttons.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// Single whole-row selection, which the selection handlers rely on to read columns of one row.
QTableWidget* table(const QStringList& headers, QWidget* parent)
{
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

} // namespace

// buildUi must run before reload, which fills the widgets it creates. The store is held by
// reference for the dialog's whole life.
AllergyDictionaryDialog::AllergyDictionaryDialog(KitchenStore& store, QWidget* parent)
    : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("AllergyDictionaryDialog"));
    setWindowTitle(QStringLiteral("พจนานุกรมการแพ้อาหาร"));
    buildUi();
    reload();
    resize(900, 640);
}

AllergyDictionaryDialog::~AllergyDictionaryDialog() = default;

void AllergyDictionaryDialog::buildUi()
{
    auto* lay = new QVBoxLayout(this);

    lay->addWidget(new QLabel(QStringLiteral("ทดลองอ่านข้อความ (พิมพ์หรือวางหมายเหตุของหอผู้ป่วย):"), this));
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("noteEdit"));
    m_note->setFixedHeight(64);
    lay->addWidget(m_note);
    m_reading = new QLabel(this);
    m_reading->setObjectName(QStringLiteral("readingLabel"));
    m_reading->setWordWrap(true);
    // Plain text, so a note's markup-like characters are shown as typed.
    m_reading->setTextFormat(Qt::PlainText);
    QFont big = m_reading->font();
    // Example: a 10-point label font becomes 12 points, bold. The minimum height leaves room for
    // three lines of the verdict.
    big.setPointSizeF(big.pointSizeF() * 1.2);
    big.setBold(true);
    m_reading->setFont(big);
    m_reading->setMinimumHeight(QFontMetrics(big).lineSpacing() * 3);
    m_reading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lay->addWidget(m_reading);
    connect(m_note, &QPlainTextEdit::textChanged, this, &AllergyDictionaryDialog::showReading);

    m_tabs = new QTabWidget(this);
    lay->addWidget(m_tabs, 1);

    // Words
    auto* words = new QWidget(m_tabs);
    auto* wl = new QVBoxLayout(words);
    m_filter = new QLineEdit(words);
    m_filter->setObjectName(QStringLiteral("filterEdit"));
    m_filter->setPlaceholderText(QStringLiteral("ค้นหาคำ"));
    wl->addWidget(m_filter);
    m_terms = table({QStringLiteral("คำ"), QStringLiteral("ชนิด"), QStringLiteral("กลุ่ม")}, words);
    m_terms->setObjectName(QStringLiteral("termTable"));
    wl->addWidget(m_terms, 1);
    auto* form = new QFormLayout;
    m_term = new QLineEdit(words);
    m_term->setObjectName(QStringLiteral("termEdit"));
    m_kind = new QComboBox(words);
    m_kind->setObjectName(QStringLiteral("kindBox"));
    for (const KindName& k : kKinds)
        m_kind->addItem(QString::fromUtf8(k.thai), TermKindText(k.kind));
    m_termGroups = new QListWidget(words);
    m_termGroups->setObjectName(QStringLiteral("termGroupList"));
    m_termGroups->setFixedHeight(120);
    form->addRow(QStringLiteral("คำ"), m_term);
    form->addRow(QStringLiteral("ชนิด"), m_kind);
    form->addRow(QStringLiteral("กลุ่มสารก่อภูมิแพ้"), m_termGroups);
    wl->addLayout(form);
    auto* wb = new QHBoxLayout;
    m_saveTerm = new QPushButton(QStringLiteral("บันทึกคำ"), words);
    m_saveTerm->setObjectName(QStringLiteral("saveTermButton"));
    m_removeTerm = new QPushButton(QStringLiteral("ลบคำ"), words);
    m_removeTerm->setObjectName(QStringLiteral("removeTermButton"));
    wb->addStretch(1);
    wb->addWidget(m_removeTerm);
    wb->addWidget(m_saveTerm);
    wl->addLayout(wb);
    m_tabs->addTab(words, QStringLiteral("คำในพจนานุกรม"));
    connect(m_filter, &QLineEdit::textChanged, this, &AllergyDictionaryDialog::fillTerms);
    connect(m_terms, &QTableWidget::itemSelectionChanged, this, &AllergyDictionaryDialog::termChosen);
    connect(m_saveTerm, &QPushButton::clicked, this, &AllergyDictionaryDialog::saveTerm);
    connect(m_removeTerm, &QPushButton::clicked, this, &AllergyDictionaryDialog::removeTerm);
    // The group list is enabled only when the chosen kind's text is "allergen"; saveTerm also
    // collects groups only for the allergen kind.
    connect(m_kind, &QComboBox::currentIndexChanged, this,
            [this] { m_termGroups->setEnabled(m_kind->currentData().toString() == u"allergen"); });

    // Notes that read as UNMAPPED
    auto* unknown = new QWidget(m_tabs);
    auto* ul = new QVBoxLayout(unknown);
    ul->addWidget(new QLabel(QStringLiteral("ข้อความที่ระงับถาดเพราะยังไม่รู้จัก: เลือกข้อความ เลือกคำในช่องด้านบน "
                                            "แล้วกด \"ใช้คำที่เลือก\" เพื่อเพิ่มคำลงพจนานุกรม"),
                             unknown));
    m_unmapped = table({QStringLiteral("ข้อความ"), QStringLiteral("พบครั้งแรก"), QStringLiteral("ล่าสุด"),
                        QStringLiteral("จำนวนครั้ง")},
                       unknown);
    m_unmapped->setObjectName(QStringLiteral("unmappedTable"));
    ul->addWidget(m_unmapped, 1);
    m_useSelection = new QPushButton(QStringLiteral("ใช้คำที่เลือก"), unknown);
    m_useSelection->setObjectName(QStringLiteral("useSelectionButton"));
    auto* ub = new QHBoxLayout;
    ub->addStretch(1);
    ub->addWidget(m_useSelection);
    ul->addLayout(ub);
    m_tabs->addTab(unknown, QStringLiteral("ข้อความที่ยังไม่รู้จัก"));
    // Putting the note into the box emits textChanged, so the reading of the chosen note appears
    // at once.
    connect(m_unmapped, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto rows = m_unmapped->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            m_note->setPlainText(m_unmapped->item(rows.first().row(), 0)->text());
    });
    connect(m_useSelection, &QPushButton::clicked, this, &AllergyDictionaryDialog::useSelection);

    // Groups
    auto* groups = new QWidget(m_tabs);
    auto* gl = new QVBoxLayout(groups);
    m_groups = table({QStringLiteral("รหัส"), QStringLiteral("ชื่อไทย"), QStringLiteral("English")}, groups);
    m_groups->setObjectName(QStringLiteral("groupTable"));
    gl->addWidget(m_groups, 1);
    auto* gf = new QFormLayout;
    m_groupCode = new QLineEdit(groups);
    m_groupCode->setObjectName(QStringLiteral("groupCodeEdit"));
    m_groupCode->setPlaceholderText(QStringLiteral("ตัวพิมพ์ใหญ่ ตัวเลข และ _ เช่น CORIANDER"));
    m_groupTh = new QLineEdit(groups);
    m_groupTh->setObjectName(QStringLiteral("groupThaiEdit"));
    m_groupEn = new QLineEdit(groups);
    m_groupEn->setObjectName(QStringLiteral("groupEnglishEdit"));
    gf->addRow(QStringLiteral("รหัส"), m_groupCode);
    gf->addRow(QStringLiteral("ชื่อไทย"), m_groupTh);
    gf->addRow(QStringLiteral("English"), m_groupEn);
    gl->addLayout(gf);
    m_saveGroup = new QPushButton(QStringLiteral("บันทึกกลุ่ม"), groups);
    m_saveGroup->setObjectName(QStringLiteral("saveGroupButton"));
    auto* gb = new QHBoxLayout;
    gb->addStretch(1);
    gb->addWidget(m_saveGroup);
    gl->addLayout(gb);
    m_tabs->addTab(groups, QStringLiteral("กลุ่มสารก่อภูมิแพ้"));
    connect(m_saveGroup, &QPushButton::clicked, this, &AllergyDictionaryDialog::saveGroup);
    // A chosen group fills the form, so saving after an edit writes under the same code.
    connect(m_groups, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto rows = m_groups->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return;
        m_groupCode->setText(m_groups->item(rows.first().row(), 0)->text());
        m_groupTh->setText(m_groups->item(rows.first().row(), 1)->text());
        m_groupEn->setText(m_groups->item(rows.first().row(), 2)->text());
    });

    auto* close = new QPushButton(QStringLiteral("ปิด"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    auto* cb = new QHBoxLayout;
    cb->addStretch(1);
    cb->addWidget(close);
    lay->addLayout(cb);
    // Closing accepts the dialog; every change has already been written to the store by then.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// The reader is replaced first, because every fill step reads its dictionary, and fillUnmapped
// also uses it to find notes it cannot read.
void AllergyDictionaryDialog::reload()
{
    m_reader = std::make_unique<AllergyReader>(LoadAllergyDictionary(m_store));
    fillGroups();
    fillTerms();
    fillUnmapped();
    showReading();
}

QString AllergyDictionaryDialog::readingText() const
{
    return m_reading->text();
}

// A blank or whitespace-only note clears the reading. Each group code is shown with its Thai name
// when the dictionary has that group, or bare otherwise. An unmapped verdict also lists any groups
// that were found, and turns the text red.
void AllergyDictionaryDialog::showReading()
{
    const QString note = m_note->toPlainText();
    if (note.trimmed().isEmpty()) {
        m_reading->setText(QString());
        return;
    }
    const AllergyReading r = m_reader->read(note);
    QStringList groups;
    for (const QString& code : r.groups) {
        const AllergenGroup* g = m_reader->dictionary().group(code);
        groups << (g ? QStringLiteral("%1 (%2)").arg(g->nameTh, code) : code);
    }
    QString text;
    switch (r.verdict) {
    case AllergyReading::Verdict::None:
        text = QStringLiteral("ไม่พบการแพ้อาหาร (NONE)");
        break;
    case AllergyReading::Verdict::Groups:
        text = QStringLiteral("แพ้: %1\nกลุ่ม: %2").arg(r.words().join(QStringLiteral(", ")),
                                                        groups.join(QStringLiteral(", ")));
        break;
    case AllergyReading::Verdict::Unmapped:
        text = QStringLiteral("ยังไม่รู้จัก: \"%1\" — ถาดจะถูกระงับจนกว่าจะเพิ่มคำ")
                   .arg(r.unmappedClauses.join(QStringLiteral("\", \"")));
        if (!groups.isEmpty())
            text += QStringLiteral("\nแพ้: %1\nกลุ่ม: %2").arg(r.words().join(QStringLiteral(", ")),
                                                              groups.join(QStringLiteral(", ")));
        break;
    }
    m_reading->setText(text);
    // An empty style sheet takes the red away again once the note no longer reads as unmapped.
    m_reading->setStyleSheet(r.isUnmapped() ? QStringLiteral("color: #b00000;") : QString());
}

// Also rebuilds the checkable group list of the term form: the code is in UserRole and every item
// starts unchecked, so a later termChosen sets the checks.
void AllergyDictionaryDialog::fillGroups()
{
    const auto& groups = m_reader->dictionary().groups;
    m_groups->setRowCount(int(groups.size()));
    m_termGroups->clear();
    for (int i = 0; i < groups.size(); ++i) {
        const AllergenGroup& g = groups.at(i);
        m_groups->setItem(i, 0, cell(g.code));
        m_groups->setItem(i, 1, cell(g.nameTh));
        m_groups->setItem(i, 2, cell(g.nameEn));
        auto* item = new QListWidgetItem(QStringLiteral("%1 — %2").arg(g.code, g.nameTh), m_termGroups);
        item->setData(Qt::UserRole, g.code);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// The filter and each term are both normalised, so a match ignores whatever NormaliseAllergyText
// evens out. The table is rebuilt from nothing on every keystroke. Column 0 keeps the kind's text
// in UserRole, because column 1 shows only the Thai caption.
void AllergyDictionaryDialog::fillTerms()
{
    const QString filter = NormaliseAllergyText(m_filter->text());
    const auto& terms = m_reader->dictionary().terms;
    m_terms->setRowCount(0);
    for (const AllergyTerm& t : terms) {
        if (!filter.isEmpty() && !NormaliseAllergyText(t.text).contains(filter))
            continue;
        const int row = m_terms->rowCount();
        m_terms->insertRow(row);
        m_terms->setItem(row, 0, cell(t.text));
        m_terms->setItem(row, 1, cell(kindName(t.kind)));
        // Groups are joined by spaces; termChosen splits them on spaces again.
        m_terms->setItem(row, 2, cell(t.groups.join(u' ')));
        m_terms->item(row, 0)->setData(Qt::UserRole, TermKindText(t.kind));
    }
}

void AllergyDictionaryDialog::fillUnmapped()
{
    const QList<UnmappedNote> notes = UnmappedNotes(m_store, *m_reader);
    m_unmapped->setRowCount(int(notes.size()));
    for (int i = 0; i < notes.size(); ++i) {
        const UnmappedNote& n = notes.at(i);
        m_unmapped->setItem(i, 0, cell(n.text));
        m_unmapped->setItem(i, 1, cell(n.firstSeen));
        m_unmapped->setItem(i, 2, cell(n.lastSeen));
        m_unmapped->setItem(i, 3, cell(QString::number(n.count)));
    }
    m_tabs->setTabText(1, notes.isEmpty() ? QStringLiteral("ข้อความที่ยังไม่รู้จัก")
                                          : QStringLiteral("ข้อความที่ยังไม่รู้จัก (%1)").arg(notes.size()));
}

// Copies the chosen row into the form: text, kind found by its stored kind text, and a tick on
// each group listed in the row.
void AllergyDictionaryDialog::termChosen()
{
    const auto rows = m_terms->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const int row = rows.first().row();
    m_term->setText(m_terms->item(row, 0)->text());
    // findData returns -1 for an unknown kind text, which leaves the combo with no item chosen.
    m_kind->setCurrentIndex(m_kind->findData(m_terms->item(row, 0)->data(Qt::UserRole)));
    const QStringList groups = m_terms->item(row, 2)->text().split(u' ', Qt::SkipEmptyParts);
    for (int i = 0; i < m_termGroups->count(); ++i) {
        QListWidgetItem* item = m_termGroups->item(i);
        item->setCheckState(groups.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked
                                                                                  : Qt::Unchecked);
    }
}

// Groups are gathered only for the allergen kind. An empty text, or an allergen with no group, is
// refused with a message before the store is touched. The signed-in user's name goes to the store
// with the term.
void AllergyDictionaryDialog::saveTerm()
{
    AllergyTerm term;
    term.text = m_term->text().trimmed();
    TermKindFromText(m_kind->currentData().toString(), &term.kind);
    if (term.kind == TermKind::Allergen)
        for (int i = 0; i < m_termGroups->count(); ++i)
            if (m_termGroups->item(i)->checkState() == Qt::Checked)
                term.groups << m_termGroups->item(i)->data(Qt::UserRole).toString();
    if (term.text.isEmpty()) {
        ShowErrorBox(QStringLiteral("พิมพ์คำที่จะบันทึกก่อน"));
        return;
    }
    if (term.kind == TermKind::Allergen && term.groups.isEmpty()) {
        ShowErrorBox(QStringLiteral("เลือกกลุ่มสารก่อภูมิแพ้ของคำ \"%1\" อย่างน้อยหนึ่งกลุ่ม").arg(term.text));
        return;
    }
    try {
        SaveAllergyTerm(m_store, term, SignedInName());
        reload();
    } catch (const std::exception& e) {
        ShowErrorBox(e);
    }
}

// Removes by the text in the term box, not by the selected row, after a yes/no question. An empty
// box does nothing.
void AllergyDictionaryDialog::removeTerm()
{
    const QString text = m_term->text().trimmed();
    if (text.isEmpty())
        return;
    if (MessageBox(this, QMessageBox::Question, windowTitle(),
                   QStringLiteral("ลบคำ \"%1\" ออกจากพจนานุกรม?").arg(text),
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        RemoveAllergyTerm(m_store, text);
        reload();
    } catch (const std::exception& e) {
        ShowErrorBox(e);
    }
}

// The code is trimmed and upper-cased, e.g. " coriander" becomes "CORIANDER". No check is made
// here; any refusal comes from the store as an exception shown in the error box.
void AllergyDictionaryDialog::saveGroup()
{
    const AllergenGroup g{m_groupCode->text().trimmed().toUpper(), m_groupTh->text().trimmed(),
                          m_groupEn->text().trimmed()};
    try {
        SaveAllergenGroup(m_store, g);
        reload();
    } catch (const std::exception& e) {
        ShowErrorBox(e);
    }
}

// Takes only the selected part of the note, trimmed. It proposes it as an allergen and switches to
// the words tab with focus on the term, ready for groups to be ticked and saved.
void AllergyDictionaryDialog::useSelection()
{
    const QString selected = m_note->textCursor().selectedText().trimmed();
    if (selected.isEmpty()) {
        ShowErrorBox(QStringLiteral("เลือกคำในช่องข้อความด้านบนก่อน"));
        return;
    }
    m_term->setText(selected);
    m_kind->setCurrentIndex(m_kind->findData(TermKindText(TermKind::Allergen)));
    m_tabs->setCurrentIndex(0);
    m_term->setFocus();
}

} // namespace galloran
