#pragma once
// Date boxes as a Thai kitchen reads them: the short Thai weekday name before the date,
// the year in the Buddhist era ("อา. 13/12/2569"), and a calendar pop-up with Thai
// month and day names and the Buddhist-era year. Only what is shown changes: date()
// and the dateChanged signal carry the ordinary date, so statements are unaffected.
#include <QCalendarWidget>
#include <QDateEdit>

class QLabel;

namespace galloran
{

class ThaiCalendarWidget : public QCalendarWidget
{
    Q_OBJECT
public:
    explicit ThaiCalendarWidget(QWidget* parent = nullptr);
    // The month and Buddhist-era year of the page shown ("ธันวาคม 2569").
    QString pageTitle() const;

private:
    void updateTitle();
    QLabel* m_title = nullptr;
};

class ThaiDateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit ThaiDateEdit(QWidget* parent = nullptr);
    // What the box shows: the weekday name, a blank and the date ("อา. 13/12/2569").
    QString shownText() const;
    QLabel* weekdayLabel() const { return m_weekday; }
    // The pop-up's calendar (made on first use).
    ThaiCalendarWidget* thaiCalendar();

protected:
    QString textFromDateTime(const QDateTime& value) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateWeekday();
    // The edited text is "dd/MM/yyyy"; the parser underneath works on the Gregorian
    // year, the user sees and types the Buddhist-era one. A year that is not four digits
    // yet (being typed) is left alone.
    static QString shiftYear(const QString& text, int years);

    QLabel* m_weekday = nullptr;
    ThaiCalendarWidget* m_calendar = nullptr;
};

} // namespace galloran
