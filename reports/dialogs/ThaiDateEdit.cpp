/*
 * Shows dates with Buddhist-era years while Qt's date handling keeps working on Gregorian ones.
 * ThaiDateEdit overrides the text conversion, validation and fixup hooks, and each shifts the year
 * through shiftYear before or after the base QDateEdit call. A QLabel laid over the line edit
 * shows the weekday and is refreshed on every date change and resize. ThaiCalendarWidget replaces
 * the stock navigation bar with its own, whose title is recomputed on currentPageChanged. The
 * calendar is created lazily by thaiCalendar, which the mouse and key handlers call before passing
 * the event on.
 */
#include "reports/dialogs/ThaiDateEdit.h"

#include "thai/ThaiDate.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace galloran
{

namespace
{

// The Buddhist-era year is the Gregorian year plus this offset: 2026 is shown as 2569.
constexpr int kBuddhistEraOffset = 543;

QLocale thaiLocale()
{
    return QLocale(QLocale::Thai, QLocale::Thailand);
}

} // namespace

ThaiCalendarWidget::ThaiCalendarWidget(QWidget* parent) : QCalendarWidget(parent)
{
    setObjectName(QStringLiteral("ThaiCalendar"));
    setLocale(thaiLocale());
    setFirstDayOfWeek(Qt::Sunday);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);

    // The built-in navigation shows the Gregorian year; a bar of our own shows the
    // Buddhist-era one.
    auto* box = qobject_cast<QBoxLayout*>(layout());
    // If the layout is not a box layout, the stock navigation bar stays visible and no title label
    // is made; updateTitle then does nothing because m_title stays null.
    if (!box)
        return;
    setNavigationBarVisible(false);
    auto* nav = new QWidget(this);
    nav->setObjectName(QStringLiteral("ThaiCalendarNavigation"));
    auto* row = new QHBoxLayout(nav);
    row->setContentsMargins(2, 2, 2, 2);
    const struct {
        const char* name;
        const char* text;
        int months;
    } steps[] = {{"prevYear", "«", -12},
                 {"prevMonth", "‹", -1},
                 {"nextMonth", "›", 1},
                 {"nextYear", "»", 12}};
    m_title = new QLabel(nav);
    m_title->setObjectName(QStringLiteral("ThaiCalendarTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    // Adding the title when i is 1 places it between the two backward and the two forward buttons,
    // giving « ‹ title › ».
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(nav);
        b->setObjectName(QString::fromLatin1(steps[i].name));
        b->setText(QString::fromUtf8(steps[i].text));
        b->setAutoRaise(true);
        const int months = steps[i].months;
        connect(b, &QToolButton::clicked, this, [this, months] {
            // Starting from the 1st keeps addMonths from clipping a day; for example, January 2026
            // with -12 gives January 2025.
            const QDate first = QDate(yearShown(), monthShown(), 1).addMonths(months);
            setCurrentPage(first.year(), first.month());
        });
        row->addWidget(b);
        if (i == 1)
            row->addWidget(m_title, 1);
    }
    box->insertWidget(0, nav);
    connect(this, &QCalendarWidget::currentPageChanged, this, &ThaiCalendarWidget::updateTitle);
    updateTitle();
}

QString ThaiCalendarWidget::pageTitle() const
{
    // The name comes from the Thai locale and the year is shifted: a page showing December 2026
    // yields "ธันวาคม 2569".
    return thaiLocale().standaloneMonthName(monthShown()) + QLatin1Char(' ') +
           QString::number(yearShown() + kBuddhistEraOffset);
}

void ThaiCalendarWidget::updateTitle()
{
    if (m_title)
        m_title->setText(pageTitle());
}

ThaiDateEdit::ThaiDateEdit(QWidget* parent) : QDateEdit(parent)
{
    setLocale(thaiLocale());
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The pop-up's calendar is made when a person first opens it (a click or a key on the
    // box): a window with several date boxes need not build their month tables at start.
    setCalendarPopup(true);
    // The weekday name sits in the box before the date; it is not a section of its own,
    // so typing a day never conflicts with the weekday shown.
    m_weekday = new QLabel(lineEdit());
    m_weekday->setObjectName(QStringLiteral("weekday"));
    m_weekday->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QDateEdit::dateChanged, this, &ThaiDateEdit::updateWeekday);
    // The width is measured from a sample weekday abbreviation and date, plus 48 pixels of room
    // beyond the text.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("พฤ. 00/00/0000")) + 48);
    updateWeekday();
}

ThaiCalendarWidget* ThaiDateEdit::thaiCalendar()
{
    // Created only once; later calls return the same widget, which this edit owns as its parent.
    if (!m_calendar) {
        m_calendar = new ThaiCalendarWidget(this);
        setCalendarWidget(m_calendar);
    }
    return m_calendar;
}

void ThaiDateEdit::mousePressEvent(QMouseEvent* event)
{
    // Makes sure the Thai calendar exists before the base class can open the pop-up in response to
    // this click; keyPressEvent does the same for keys.
    thaiCalendar();
    QDateEdit::mousePressEvent(event);
}

void ThaiDateEdit::keyPressEvent(QKeyEvent* event)
{
    thaiCalendar();
    QDateEdit::keyPressEvent(event);
}

QString ThaiDateEdit::shownText() const
{
    return m_weekday->text() + QLatin1Char(' ') + text();
}

void ThaiDateEdit::updateWeekday()
{
    m_weekday->setText(ThaiShortDayName(date()));
    // A fixed width taken from one sample abbreviation keeps the date text from shifting between
    // weekdays; the line edit's left margin reserves the same width. The label height follows the
    // line edit, which is why resizeEvent calls this again.
    const int width = m_weekday->fontMetrics().horizontalAdvance(QStringLiteral("พฤ. "));
    m_weekday->setGeometry(2, 0, width, lineEdit()->height());
    lineEdit()->setTextMargins(width, 0, 0, 0);
}

void ThaiDateEdit::resizeEvent(QResizeEvent* event)
{
    QDateEdit::resizeEvent(event);
    updateWeekday();
}

QString ThaiDateEdit::shiftYear(const QString& text, int years)
{
    // Only the text after the last slash is treated as the year: "13/12/2569" with -543 gives
    // "13/12/2026". "13/12/25", which is still being typed, comes back unchanged because its year
    // has fewer than four digits.
    const qsizetype slash = text.lastIndexOf(u'/');
    if (slash < 0)
        return text;
    const QString year = text.mid(slash + 1);
    bool ok = false;
    const int value = year.toInt(&ok);
    // A shift that would go below zero is refused so the result never carries a minus sign;
    // rightJustified pads a small year, for example 57 to "0057".
    if (!ok || year.size() != 4 || value + years < 0)
        return text;
    return text.left(slash + 1) + QString::number(value + years).rightJustified(4, u'0');
}

QString ThaiDateEdit::textFromDateTime(const QDateTime& value) const
{
    return shiftYear(QDateEdit::textFromDateTime(value), kBuddhistEraOffset);
}

QDateTime ThaiDateEdit::dateTimeFromText(const QString& text) const
{
    return QDateEdit::dateTimeFromText(shiftYear(text, -kBuddhistEraOffset));
}

QValidator::State ThaiDateEdit::validate(QString& input, int& pos) const
{
    // The input is shifted to Gregorian so the base validator can parse it and possibly correct
    // it, then shifted back so the user keeps seeing the Buddhist-era year; fixup below does the
    // same.
    QString gregorian = shiftYear(input, -kBuddhistEraOffset);
    const QValidator::State state = QDateEdit::validate(gregorian, pos);
    input = shiftYear(gregorian, kBuddhistEraOffset);
    return state;
}

void ThaiDateEdit::fixup(QString& input) const
{
    QString gregorian = shiftYear(input, -kBuddhistEraOffset);
    QDateEdit::fixup(gregorian);
    input = shiftYear(gregorian, kBuddhistEraOffset);
}

} // namespace galloran
