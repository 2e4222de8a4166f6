/*
 * A frameless, rounded, always-on-top dialog that searches patients as the user types and yields a
 * chosen HN. Each text change builds a WHERE condition from the typed text (an HN number, a first
 * and last name prefix, or a 13-character citizen number) and runs it with the row limit. The rows
 * go into m_result, which the grid's GridModel shows. Keys in the search box move the current row,
 * accept or cancel, and key releases refresh the age and card labels for that row. A one-second
 * timer counts idle seconds and rejects the dialog at IdleCloseSeconds; typing, mouse movement and
 * row changes call resetIdle. GetPatientHNFromSearch centres and runs the dialog and keeps the
 * picked text only when its length is the HN digit count.
 */
#include "search/PatientSearchForm.h"

#include "data/Clock.h"
#include "data/DateTimeFormat.h"
#include "data/DbError.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "data/Session.h"
#include "data/SystemVariables.h"
#include "data/Workstation.h"
#include "ui/GridModel.h"
#include "ui/Handler.h"
#include "ui/ModalSeam.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace galloran
{

namespace
{

// The same radius shapes both the window mask and the painted border, so the border follows the
// clipped edge.
constexpr qreal CornerRadius = 20.0;

// The result columns, in the order of the search statement.
const char* const ResultColumns[] = {"code", "ptname", "hn", "fathername", "mathername", "admit"};

// A name prefix for LIKE: the word is escaped for the pattern (a quote or backslash typed
// by the user matches itself), then written as an exact literal.
QString likePrefix(const QString& word)
{
    // Example: "Som" gives the quoted literal of "Som%", which matches every name starting with
    // "Som".
    return SqlQuoted(EscapeMySQLString(word) + QStringLiteral("%"));
}

} // namespace

TPatientSearchForm::TPatientSearchForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PatientSearchForm"));
    setWindowTitle(QStringLiteral("ค้นหาผู้ป่วย "));
    setModal(true);

    SimpleSearch = new QWidget(this);
    SimpleSearch->setObjectName(QStringLiteral("SimpleSearch"));

    auto* searchLabel = new QLabel(QStringLiteral("ค้นหา (ชื่อ)"), SimpleSearch);
    searchLabel->setObjectName(QStringLiteral("SearchLabel"));
    SimpleSearChEdit = new QLineEdit(SimpleSearch);
    SimpleSearChEdit->setObjectName(QStringLiteral("SimpleSearChEdit"));
    searchLabel->setBuddy(SimpleSearChEdit);

    auto* limitLabel = new QLabel(QStringLiteral("Limit"), SimpleSearch);
    limitLabel->setObjectName(QStringLiteral("LimitLabel"));
    LimitEdit = new QSpinBox(SimpleSearch);
    LimitEdit->setObjectName(QStringLiteral("LimitEdit"));
    LimitEdit->setRange(1, 10000);
    // Each search reads the current limit into its LIMIT clause.
    LimitEdit->setValue(20);
    limitLabel->setBuddy(LimitEdit);

    // The grid shows its columns before the first search.
    QVector<MemoryColumn> columns;
    for (const char* name : ResultColumns)
        columns.append(MemoryColumn{QString::fromLatin1(name)});
    // The model holds a pointer to m_result, so later assignments to m_result appear in the grid
    // after m_model->reset().
    m_result.setColumns(columns);

    m_model = new GridModel(&m_result, {}, this);
    m_model->setCaption(QStringLiteral("code"), QStringLiteral("CID"));
    m_model->setCaption(QStringLiteral("ptname"), QStringLiteral("ชื่อผู้ป่วย"));
    m_model->setCaption(QStringLiteral("hn"), QStringLiteral("HN"));
    m_model->setCaption(QStringLiteral("fathername"), QStringLiteral("บิดา"));
    m_model->setCaption(QStringLiteral("mathername"), QStringLiteral("มารดา"));

    DBGrid = new QTableView(SimpleSearch);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setModel(m_model);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setFocusPolicy(Qt::NoFocus); // the keys stay in the search box
    DBGrid->verticalHeader()->hide();
    DBGrid->horizontalHeader()->setStretchLastSection(true);
    // The admit column is fetched but not shown.
    DBGrid->setColumnHidden(m_result.columnIndex(QStringLiteral("admit")), true);
    DBGrid->setColumnWidth(0, 80);
    DBGrid->setColumnWidth(1, 220);
    DBGrid->setColumnWidth(2, 80);
    DBGrid->setColumnWidth(3, 150);
    connect(DBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { resetIdle(); });

    StatusLabel = new QLabel(SimpleSearch);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setVisible(false);
    CIDLabel = new QLabel(SimpleSearch);
    CIDLabel->setObjectName(QStringLiteral("CIDLabel"));

    Office97Button1 = new QPushButton(QStringLiteral("ตกลง"), this);
    Office97Button1->setObjectName(QStringLiteral("Office97Button1"));
    // No button becomes the dialog's default; Return and Enter in the search box are handled by
    // eventFilter instead.
    Office97Button1->setAutoDefault(false);
    Office97Button2 = new QPushButton(QStringLiteral("ปิด"), this);
    Office97Button2->setObjectName(QStringLiteral("Office97Button2"));
    Office97Button2->setAutoDefault(false);
    connect(Office97Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Office97Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(SimpleSearChEdit, 1);
    searchRow->addWidget(limitLabel);
    searchRow->addWidget(LimitEdit);
    auto* page = new QVBoxLayout(SimpleSearch);
    page->setContentsMargins(0, 0, 0, 0);
    page->addLayout(searchRow);
    page->addWidget(DBGrid, 1);
    page->addWidget(StatusLabel);
    page->addWidget(CIDLabel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Office97Button1);
    buttons->addWidget(Office97Button2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(SimpleSearch, 1);
    layout->addLayout(buttons);
    resize(640, 400);

    connect(SimpleSearChEdit, &QLineEdit::textChanged, this,
            Handler(this, &TPatientSearchForm::SimpleSearChEditPropertiesChange));
    // The search box gets the filter for its keys. The other children, found once here, get it
    // only so that mouse movement counts as activity.
    SimpleSearChEdit->installEventFilter(this);

    // Mouse movement anywhere over the dialog counts as activity.
    setMouseTracking(true);
    for (QWidget* w : findChildren<QWidget*>()) {
        w->setMouseTracking(true);
        if (w != SimpleSearChEdit)
            w->installEventFilter(this);
    }

    CloseTimer = new QTimer(this);
    CloseTimer->setObjectName(QStringLiteral("CloseTimer"));
    // Each tick calls idleTick, which adds one idle second.
    CloseTimer->setInterval(1000);
    connect(CloseTimer, &QTimer::timeout, this, Handler(this, &TPatientSearchForm::idleTick));
    CloseTimer->start();

    m_idleCount = 0;
    SetKeyboardLanguage(QStringLiteral("THAI"));
    SimpleSearChEdit->setFocus();
}

TPatientSearchForm::~TPatientSearchForm() = default;

int TPatientSearchForm::currentRow() const
{
    const QModelIndex current = DBGrid->currentIndex();
    // -1 when the grid has no current index.
    return current.isValid() ? current.row() : -1;
}

QString TPatientSearchForm::currentCode() const
{
    const int row = currentRow();
    // A current row outside m_result gives the empty text.
    if (row < 0 || row >= m_result.rowCount())
        return QString();
    return m_result.text(row, QStringLiteral("code"));
}

QString TPatientSearchForm::pickedText() const
{
    // Before any search has filled m_result, or when no row is current, the typed text is used, so
    // an HN typed in full can be accepted directly.
    QString code = m_resultOpen ? currentCode() : QString();
    if (code.isEmpty())
        code = SimpleSearChEdit->text();
    return code.trimmed();
}

void TPatientSearchForm::idleTick()
{
    ++m_idleCount;
    // After IdleCloseSeconds ticks without a resetIdle call, the timer stops and the dialog closes
    // as if cancelled.
    if (m_idleCount >= IdleCloseSeconds) {
        CloseTimer->stop();
        reject();
    }
}

QString TPatientSearchForm::buildCondition(const QString& typed)
{
    // A single leading blank before a word means "last name only": doubling it makes the
    // first name part empty once blanks become part separators.
    QString t = typed;
    // Example: " Smith" becomes "  Smith", then "::Smith", so part 1 is empty and part 2 is
    // "Smith", giving fname like "%" and lname like "Smith%". "Som Chai" becomes "Som:Chai".
    if (t.size() > 1 && t.at(0) == u' ' && t.at(1) != u' ')
        t.prepend(u' ');
    t.replace(u' ', u':');

    bool isInt = false;
    // Only base-10 text that fits in an int and is not negative counts as a number: "00123" does,
    // while "12a" and a 13-digit number do not and lead to a name search.
    const int number = t.toInt(&isInt, 10);
    bool numeric = isInt && number >= 0;
    if (t.isEmpty()) {
        // Empty text becomes "X" so the name branch builds a condition; the check at the end
        // replaces it anyway.
        t = QStringLiteral("X");
        numeric = false;
    }

    QString condition;
    if (numeric) {
        const int digits = session().HNDigitCount;
        // Example with HNDigitCount 7 and "45" typed: running is "00045". The candidates are
        // "0000045", then the two-digit Buddhist-era year of this year and of each of the 19 years
        // before it, each followed by "00045", and finally "45" padded to "0000045".
        if (t.size() < digits) {
            // HNs are a two-digit Buddhist-era year and a running number: try the typed
            // number under "00" and each of the last twenty years.
            const QString running = PadZeroLeft(t, digits - 2);
            QStringList candidates{SqlQuoted(QStringLiteral("00") + running)};
            const QDate today = Today();
            for (int i = 1; i <= 20; ++i) {
                const QString year = PadZeroLeft(
                    FormatDateTimeEx(QStringLiteral("ee"), today.addYears(-(i - 1))), 2);
                candidates.append(SqlQuoted(year + running));
            }
            condition = QStringLiteral("hn in (") + candidates.join(u',') + QStringLiteral(",") +
                        SqlQuoted(PadZeroLeft(t, digits)) + QStringLiteral(") ");
        } else {
            // At full length or longer, both the text as typed and its padded form are tried.
            condition = QStringLiteral("hn in (") + SqlQuoted(t) + QStringLiteral(",") +
                        SqlQuoted(PadZeroLeft(t, digits)) + QStringLiteral(") ");
        }
    } else if (!t.contains(u':')) {
        condition = QStringLiteral("fname like ") + likePrefix(t);
    } else {
        condition = QStringLiteral("fname like ") + likePrefix(GetColonPart(t, 1)) +
                    QStringLiteral(" and lname like ") + likePrefix(GetColonPart(t, 2));
    }

    // A 13-character entry is looked up in ptcardno in its plain form, the FormatCitizenID form
    // (only if IsValidCitizenID accepts it) and the alternate form. If any HN is found, the
    // condition becomes those HNs; otherwise the earlier condition stands.
    if (t.size() == 13) {
        // Citizen numbers are stored as typed: plain, or with dashes in either grouping.
        QStringList cards{SqlQuoted(t)};
        if (IsValidCitizenID(t))
            cards.append(SqlQuoted(FormatCitizenID(t)));
        cards.append(SqlQuoted(FormatCitizenIDAlt(t)));
        const QStringList hns =
            GetSQLStringList(QStringLiteral("select hn from ptcardno where cardno in (") +
                             cards.join(u',') + QStringLiteral(")"));
        if (!hns.isEmpty()) {
            QStringList list;
            for (const QString& hn : hns)
                list.append(SqlQuoted(hn));
            condition = QStringLiteral(" hn in (") + list.join(u',') + QStringLiteral(") ");
        }
    }

    if (typed.isEmpty())
        condition = QStringLiteral("fname = \"XXX\"");
    return condition;
}

void TPatientSearchForm::SimpleSearChEditPropertiesChange()
{
    StatusLabel->clear();
    resetIdle();
    // Each query first lets pending events run, so a newer search can start and finish
    // inside this one; only the newest search may fill the list.
    const quint64 serial = ++m_searchSerial;
    try {
        const QString condition = buildCondition(SimpleSearChEdit->text());
        // buildCondition may run a query of its own (the citizen number lookup), so the serial is
        // checked after it as well.
        if (serial != m_searchSerial)
            return;
        const QString statement =
            QStringLiteral("select hn as code,concat(pname,\" \",fname,\"  \",lname) as "
                           "ptname,hn,fathername,mathername,admit from patient where ") +
            condition + QStringLiteral(" order by fname,lname ") + QStringLiteral(" limit ") +
            QString::number(LimitEdit->value());
        // Both are recorded before the query runs, so they hold this statement even if the query
        // fails.
        m_lastCondition = condition;
        m_lastStatement = statement;

        MemoryTable rows;
        GetSQLData(statement, rows);
        if (serial != m_searchSerial)
            return;
        m_result = std::move(rows);
        m_resultOpen = true;
        m_model->reset();
        // The first row of a new result becomes current, or the selection is cleared when no rows
        // came back.
        setCurrentRow(m_result.rowCount() > 0 ? 0 : -1);
    } catch (const std::exception& e) {
        // The dialog stays open; the list keeps the previous result.
        ShowErrorBox(e);
    }
}

void TPatientSearchForm::setCurrentRow(int row)
{
    if (row < 0) {
        DBGrid->selectionModel()->clear();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    DBGrid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    DBGrid->scrollTo(index);
}

void TPatientSearchForm::moveCurrentRow(int delta)
{
    const int rows = m_result.rowCount();
    if (rows == 0)
        return;
    const int current = currentRow();
    // With no current row, any move selects row 0; otherwise the row is clamped, so Down on the
    // last row stays there.
    const int next = current < 0 ? 0 : qBound(0, current + delta, rows - 1);
    if (next != current)
        setCurrentRow(next);
}

// Trace: born on 20 March, today is 10 February of a later year. Month 2 < 3 gives months 12 and
// one year less, then months becomes 11. Day 10 < 20 adds 31 (March's length), so months becomes
// 10 and days 31 + 10 - 20 = 21. The days borrowed are the length of the birth month.
QString PatientAgeText(const QDate& birthday, const QDate& today)
{
    int years = today.year() - birthday.year();
    int months = 0;
    int days = 0;
    if (today.month() < birthday.month()) {
        months += 12;
        --years;
    }
    months += today.month() - birthday.month();
    if (today.day() < birthday.day()) {
        days += QDate(birthday.year(), birthday.month(), 1).daysInMonth();
        if (months > 0) {
            --months;
        } else {
            // With no month to borrow from, a year is borrowed and months becomes 11.
            --years;
            months = 11;
        }
    }
    days += today.day() - birthday.day();
    return QString::number(years) + QStringLiteral(" ปี ") + QString::number(months) +
           QStringLiteral(" เดือน ") + QString::number(days) + QStringLiteral(" วัน");
}

void TPatientSearchForm::updateRowLabels()
{
    try {
        const QString hn = currentCode();
        // A NULL or invalid birthday throws into the catch below, so both labels end up empty.
        const QVariant birthday = GetSQLVariantData(
            QStringLiteral("select birthday from patient where hn=") + SqlQuoted(hn));
        if (IsNullValue(birthday))
            throw DbError(QStringLiteral("no birthday"));
        const QDate born = birthday.toDate();
        if (!born.isValid())
            throw DbError(QStringLiteral("no birthday"));
        StatusLabel->setText(PatientAgeText(born, Today()));
        const QVariant card = GetSQLVariantData(
            QStringLiteral("select cardno from ptcardno where hn=") + SqlQuoted(hn) +
            QStringLiteral(" and cardtype=") + SqlQuoted(QStringLiteral("01")));
        // The birth date is shown with a Buddhist-era year, then the number of the card with
        // cardtype "01".
        CIDLabel->setText(FormatDateTimeEx(QStringLiteral("dd-mm-eeee"), born) +
                          QStringLiteral(" : ") + ValueText(card));
    } catch (const std::exception&) {
        // The labels are a convenience: a row without a birthday or a failed lookup
        // leaves them empty.
        StatusLabel->clear();
        CIDLabel->clear();
    }
}

bool TPatientSearchForm::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse movement over any filtered widget resets the idle count and is passed on.
    if (event->type() == QEvent::MouseMove) {
        resetIdle();
        return QDialog::eventFilter(watched, event);
    }
    if (watched != SimpleSearChEdit)
        return QDialog::eventFilter(watched, event);

    if (event->type() == QEvent::KeyPress) {
        resetIdle();
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            moveCurrentRow(key->key() == Qt::Key_Up ? -1 : 1);
            // Returning true keeps the arrow keys from the line edit; the cursor is put at the end
            // of the text without a selection.
            SimpleSearChEdit->end(false);
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            accept();
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            break;
        default:
            // Auto-repeat releases are ignored, so a held key does one lookup when it is finally
            // released.
            if (!key->isAutoRepeat() && m_result.rowCount() > 0)
                updateRowLabels();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPatientSearchForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SimpleSearChEdit->setFocus();
}

void TPatientSearchForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), CornerRadius, CornerRadius);
    // The mask clips the window to the rounded rectangle and depends on the size, so it is rebuilt
    // on every resize.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TPatientSearchForm::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the 1-pixel pen inside the mask.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius,
                            CornerRadius);
}

// Without a title bar the dialog is moved by dragging its surface.
void TPatientSearchForm::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The pointer's offset from the frame's top-left is kept so the dialog follows the pointer
        // without jumping.
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void TPatientSearchForm::mouseMoveEvent(QMouseEvent* event)
{
    resetIdle();
    // The button state is also checked, so a release that was never received does not keep
    // dragging.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void TPatientSearchForm::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

QString GetPatientHNFromSearch(QWidget* parent)
{
    // The owner is the parent's top-level window or the active window; with neither, the dialog is
    // not centred.
    QWidget* owner = parent ? parent->window() : QApplication::activeWindow();
    TPatientSearchForm dialog(owner);
    if (owner) {
        QRect area = dialog.geometry();
        area.moveCenter(owner->frameGeometry().center());
        dialog.move(area.topLeft());
    }
    if (ExecModal(&dialog) != QDialog::Accepted)
        return QString();
    const QString picked = dialog.pickedText();
    // Cancel, an idle close or a text of any other length gives the empty text; a code taken from
    // the current row is an HN and is returned when its length matches.
    return picked.size() == session().HNDigitCount ? picked : QString();
}

} // namespace galloran
