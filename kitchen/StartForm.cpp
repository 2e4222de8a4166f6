/*
 * Builds the kitchen program's main window and runs its start-up as a chain of timers. The first
 * show runs FormShow, which sets the session's file paths and starts recheck. recheckTimer checks
 * the settings file, connects and signs in, then starts Timer1. Timer1Timer fills the status bar
 * and the ward and weekday tables in the shared KitchenData, then starts Timer_start, which takes
 * the configuration snapshot and emits configured. The board tab is built at once and the other
 * tabs when first opened; closing stops the timers and saves the Auto_close choice.
 */
#include "kitchen/StartForm.h"

#include "data/Clock.h"
#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/IniFile.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "data/Session.h"
#include "data/Workstation.h"
#include "kitchen/AllWardsTab.h"
#include "kitchen/AllergyDictionaryDialog.h"
#include "kitchen/MenuTab.h"
#include "kitchen/ProductionTab.h"
#include "kitchen/BoardTab.h"
#include "kitchen/ConfigSnapshot.h"
#include "kitchen/LazyPage.h"
#include "kitchen/SignIn.h"
#include "kitchen/SummaryTab.h"
#include "kitchen/WindowRuns.h"
#include "ui/BusyScope.h"
#include "ui/ConnectingDialog.h"
#include "ui/Handler.h"
#include "ui/LookupComboBox.h"
#include "ui/ModalSeam.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace galloran
{

namespace
{

// Width of status panel 3 (the user's name).
constexpr int kUserPanelWidth = 100;

// QTabWidget answers every layout request by laying out its tab bar and pages again and
// repainting itself whole. A layout request climbs up to it whenever a label, list or
// grid inside the visible page changes its text or rows, and every query helper lets
// such requests run between statements, so the board load, the counts and the start-up
// repainted the whole tab area (grid included) after each statement. A request that
// cannot move the tab bar or the pages (same size, same tab bar size, same current tab)
// only passes the pages' new size hints on; the widgets whose content changed repaint
// themselves.
class PageLayoutFilter : public QObject
{
public:
    explicit PageLayoutFilter(QTabWidget* tabs) : QObject(tabs), m_tabs(tabs) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_tabs || !m_tabs->isVisible())
            return false;
        // These are the three things a layout pass can move: the widget's own size, the room the
        // tab bar asks for, and which page is shown.
        const State now{m_tabs->size(), m_tabs->tabBar()->sizeHint(), m_tabs->currentIndex()};
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
            // QTabWidget lays itself out on these too.
            m_last = now;
            // Recording the state here means the next layout request, if nothing changed since
            // this pass, is swallowed.
            m_laidOut = true;
            return false;
        }
        if (event->type() != QEvent::LayoutRequest)
            return false;
        // Example: a label on the board changes its text, and a LayoutRequest reaches the tab
        // widget with its size, tab bar hint and current index as recorded. The request is
        // consumed, and updateGeometry only passes the new size hints up. Switching tabs changes
        // the index and lets the next request through. Before the first Show or Resize, m_laidOut
        // is false and every request passes.
        if (m_laidOut && now == m_last) {
            m_tabs->updateGeometry();
            return true;
        }
        m_last = now;
        m_laidOut = true;
        return false; // QTabWidget lays out and repaints
    }

private:
    struct State {
        QSize size;
        QSize tabBarHint;
        int current = -1;
        bool operator==(const State&) const = default;
    };
    QTabWidget* m_tabs;
    State m_last;
    bool m_laidOut = false;
};

// The tabs stand on the left, each 50 pixels thick whatever its caption's height.
class PageTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    // Only the thickness is changed: for tabs on the left or right that is the width, otherwise
    // the height. Example: a west tab with a base hint of 34×120 becomes 50×120 and keeps its
    // length along the bar.
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        if (shape() == QTabBar::RoundedWest || shape() == QTabBar::RoundedEast ||
            shape() == QTabBar::TriangularWest || shape() == QTabBar::TriangularEast)
            size.setWidth(kTabThickness);
        else
            size.setHeight(kTabThickness);
        return size;
    }

private:
    static constexpr int kTabThickness = 50;
};

class PageControl : public QTabWidget
{
public:
    // The tab bar is replaced in the constructor, before any tab is added, as
    // QTabWidget::setTabBar requires.
    explicit PageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new PageTabBar(this)); }
};

} // namespace

Tstart_f::Tstart_f(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("start_f"));
    setWindowTitle(QStringLiteral("ระบบบริหารโรงครัว รพ.กอร์วาน [build 680701]"));
    resize(1053, 640);

    // FormCreate: the data module lives as long as the window.
    m_dm = TDSDM::instance() ? TDSDM::instance() : new TDSDM(this);

    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    cxPageControl1 = new PageControl(central);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setTabPosition(QTabWidget::West);
    // The filter watches cxPageControl1 itself and is parented to it, so it is deleted with the
    // widget.
    cxPageControl1->installEventFilter(new PageLayoutFilter(cxPageControl1));
    m_board = new BoardTab(&m_data, cxPageControl1);
    cxPageControl1->addTab(m_board, QStringLiteral("พิมพ์สติกเกอร์อาหาร"));
    // The other tabs are built when first opened: the window starts on the board.
    m_summaryPage = new LazyPage([this](QWidget* parent) { return buildSummary(parent); },
                                 cxPageControl1);
    // m_summaryPage is kept so summary() and refreshShownTab can reach the summary tab; the other
    // lazy pages are found by casting their content.
    cxPageControl1->addTab(m_summaryPage, QStringLiteral("สรุปรายงาน"));
    cxPageControl1->addTab(
        new LazyPage([](QWidget* parent) { return new AllWardsTab(parent); }, cxPageControl1),
        QStringLiteral("ทุกหอผู้ป่วย"));
    cxPageControl1->addTab(
        new LazyPage([](QWidget* parent) { return new MenuTab(parent); }, cxPageControl1),
        QStringLiteral("เมนูอาหาร"));
    cxPageControl1->addTab(
        new LazyPage([](QWidget* parent) { return new ProductionTab(parent); }, cxPageControl1),
        QStringLiteral("ผลิตอาหาร"));
    cxPageControl1->setCurrentWidget(m_board);

    Panel3 = new QWidget(central);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(41);
    Auto_close = new QCheckBox(QStringLiteral("ปิดหน้าจอ หลังบันทึก"), Panel3);
    Auto_close->setObjectName(QStringLiteral("Auto_close"));
    cxButton_config = new QPushButton(QStringLiteral("ตั้งค่าเชื่อมต่อ"), Panel3);
    cxButton_config->setObjectName(QStringLiteral("cxButton_config"));
    cxButton_config->setVisible(false);
    cxButton3 = new QPushButton(QStringLiteral("ปิด [Esc]"), Panel3);
    cxButton3->setObjectName(QStringLiteral("cxButton3"));
    allergyButton = new QPushButton(QStringLiteral("พจนานุกรมการแพ้อาหาร"), Panel3);
    allergyButton->setObjectName(QStringLiteral("allergyButton"));
    auto* strip = new QHBoxLayout(Panel3);
    strip->setContentsMargins(8, 4, 8, 4);
    strip->addWidget(Auto_close);
    strip->addStretch(1);
    strip->addWidget(allergyButton);
    strip->addWidget(cxButton_config);
    strip->addWidget(cxButton3);

    lay->addWidget(cxPageControl1, 1);
    lay->addWidget(Panel3);
    setCentralWidget(central);
    buildStatusBar();

    // One table wires the three start-up timers: object name, interval in milliseconds and
    // handler. The timers are not single-shot, so each handler stops its own timer first.
    const struct {
        QTimer* timer;
        const char* name;
        int interval;
        void (Tstart_f::*handler)();
    } timers[] = {
        {&recheck, "recheck", 300, &Tstart_f::recheckTimer},
        {&Timer1, "Timer1", 100, &Tstart_f::Timer1Timer},
        {&Timer_start, "Timer_start", 100, &Tstart_f::Timer_startTimer},
    };
    for (const auto& t : timers) {
        t.timer->setObjectName(QString::fromLatin1(t.name));
        t.timer->setInterval(t.interval);
        connect(t.timer, &QTimer::timeout, this, Handler(this, t.handler));
    }

    connect(cxButton3, &QPushButton::clicked, this, &QWidget::close);
    connect(allergyButton, &QPushButton::clicked, this, Handler(this, &Tstart_f::openAllergyDictionary));
    connect(cxButton_config, &QPushButton::clicked, this,
            Handler(this, &Tstart_f::cxButton_configClick));

    // Key preview: the window sees key presses before its controls.
    qApp->installEventFilter(this);
}

// The cast holds because this page's builder is buildSummary, which returns a SummaryTab.
SummaryTab* Tstart_f::summary()
{
    return static_cast<SummaryTab*>(m_summaryPage->content());
}

// The summary tab, built when first opened: its lists as the start-up loaded them.
QWidget* Tstart_f::buildSummary(QWidget* parent)
{
    // The tab reads the same KitchenData as the board, so its lists reload from the tables the
    // start-up filled. If it is built before Timer1Timer runs, Timer1Timer reloads it again
    // through m_summary.
    m_summary = new SummaryTab(&m_data, parent);
    m_summary->wardListReloaded();
    m_summary->weekdayListReloaded();
    m_summary->mealListReloaded();
    // m_admitDate stays an invalid QDate until Timer1Timer sets it, so a tab built earlier keeps
    // its own dates.
    if (m_admitDate.isValid())
        m_summary->setAdmitDates(m_admitDate);
    // From here on, the summary's meal box follows each reload of the board's meal list.
    connect(m_board, &BoardTab::mealListReloaded, m_summary, &SummaryTab::mealListReloaded);
    return m_summary;
}

// m_allergyDictionary is a QPointer: once the dialog is destroyed it reads null and a new dialog
// is made. Otherwise the same window is shown, raised and focused again.
void Tstart_f::openAllergyDictionary()
{
    // One dictionary window, kept open beside the board while the dietitian works.
    if (!m_allergyDictionary)
        m_allergyDictionary = new AllergyDictionaryDialog(WindowStore(), this);
    m_allergyDictionary->show();
    m_allergyDictionary->raise();
    m_allergyDictionary->activateWindow();
}

// The window filters the whole application's events, so it must leave the filter list before it is
// destroyed; qApp is checked in case the application object is already gone.
Tstart_f::~Tstart_f()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

// Eight panels, StatusPanel0 to StatusPanel7, in caption and value pairs. Panel 1 holds
// server/database, 3 the user, 5 the computer name and address, and 7 sits next to HN. The widths
// are minimums, so showNotConnected can widen panel 3.
void Tstart_f::buildStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    const struct {
        int width;
        const char* text;
    } panels[] = {{70, "Host/DB"},         {120, ""}, {40, "User :"}, {kUserPanelWidth, ""},
                  {100, "ComputerName :"}, {150, ""}, {40, "HN :"},   {150, ""}};
    int i = 0;
    for (const auto& p : panels) {
        auto* l = new QLabel(QString::fromUtf8(p.text), bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i++));
        l->setMinimumWidth(p.width);
        l->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(l);
        m_panels.append(l);
    }
    setStatusBar(bar);
}

// As an application-wide filter this sees each key press once for every object the event passes
// while propagating, hence the check that the target lies in this window.
bool Tstart_f::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (w && w->window() == this && key->key() == Qt::Key_F1)
            cxButton_config->setVisible(true);
        // F5 reads the tab shown again; the key goes no further (it would reach the
        // window once per widget it passes on its way up).
        if (w && w->window() == this && key->key() == Qt::Key_F5) {
            // Auto-repeated presses are swallowed without a refresh, so holding F5 refreshes once.
            if (!key->isAutoRepeat())
                RunHandler([this] { refreshShownTab(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// A LazyPage is unwrapped to the tab it holds. The board and summary are matched by their stored
// pointers, the ward census and menu tabs by type. Any other tab, the production tab included, is
// not refreshed.
void Tstart_f::refreshShownTab()
{
    QWidget* shown = cxPageControl1->currentWidget();
    if (auto* page = qobject_cast<LazyPage*>(shown))
        shown = page->content();
    if (shown == m_board)
        m_board->refresh();
    else if (shown == m_summary)
        m_summary->Timer_sumTimer();
    else if (auto* allWards = qobject_cast<AllWardsTab*>(shown))
        allWards->showCensus();
    else if (auto* menu = qobject_cast<MenuTab*>(shown))
        menu->reload();
}

void Tstart_f::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1)
        cxButton_config->setVisible(true);
    QMainWindow::keyPressEvent(e);
}

// showEvent comes again after every hide; m_shownOnce limits FormShow to the first show.
void Tstart_f::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        RunHandler([this] { FormShow(); });
    }
}

void Tstart_f::FormShow()
{
    // Centred on the screen.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    // The site link and customisation files and AppLogin.INI are all placed in the GetTempDir
    // directory.
    const QString temp = GetTempDir();
    m_dm->connection_ini_file = DefaultConnectionIniFile();
    m_siteLinkFile = temp + QStringLiteral("QRLDLL.ini");
    m_siteCustomFile = temp + QStringLiteral("QYCUSTOM.ini");
    SetKeyboardLanguage(QStringLiteral("ENGLISH"));
    m_dm->applogin_ini_file = temp + QStringLiteral("AppLogin.INI");
    // recheck fires 300 ms later, after this handler has returned.
    recheck.start();

    // The network identity of this workstation: the resolver's name for the local host
    // name and its first IPv4 address.
    const QString local = QHostInfo::localHostName();
    // QHostInfo::fromName resolves synchronously and blocks until the lookup ends.
    const QHostInfo info = QHostInfo::fromName(local);
    session().ComputerName = GetResolvedLocalHostName();
    session().HostAddress.clear();
    // The first IPv4 address wins. If there is none, HostAddress stays empty and panel 5 shows the
    // computer name with an empty address after the separator.
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            session().HostAddress = a.toString();
            break;
        }
    }
}

void Tstart_f::showNotConnected()
{
    const ConnectionSettings s = m_dm->currentSettings();
    statusPanel(1)->setText(s.server + QStringLiteral("/") + s.database);
    QLabel* panel = statusPanel(3);
    panel->setText(QStringLiteral("ไม่ได้เชื่อมต่อฐานข้อมูล - กด F1"));
    panel->setToolTip(QStringLiteral("เชื่อมต่อฐานข้อมูล %1 ที่เครื่องแม่ข่าย %2 พอร์ต %3 ไม่ได้\n"
                                     "ไฟล์ตั้งค่า: %4\n"
                                     "กด F1 แล้วกดปุ่ม \"ตั้งค่าเชื่อมต่อ\" เพื่อแก้ค่าการเชื่อมต่อ")
                          .arg(s.database, s.server)
                          .arg(s.port)
                          .arg(QDir::toNativeSeparators(s.source)));
    // The panel keeps the room of its whole text; the other panels give way.
    const int frame = panel->width() - panel->contentsRect().width();
    // Example: a text 300 pixels wide with a 4-pixel frame gives a minimum of 304; a text under 96
    // pixels keeps the usual 100.
    panel->setMinimumWidth(
        std::max(kUserPanelWidth, panel->fontMetrics().horizontalAdvance(panel->text()) + frame));
}

// The chain's second step, also rerun by the settings button. It resets panel 3 after any earlier
// failure, checks the settings file, connects and signs in, and starts Timer1 only if all of that
// succeeds.
void Tstart_f::recheckTimer()
{
    statusPanel(3)->setText(QStringLiteral("check QRL"));
    statusPanel(3)->setToolTip(QString());
    statusPanel(3)->setMinimumWidth(kUserPanelWidth);
    cxPageControl1->setCurrentWidget(m_board);
    recheck.stop();
    controlstore3 = std::make_unique<IniFile>(m_siteCustomFile);

    // Without a connection settings file, the settings dialog runs once and then the window
    // closes; endRequested tells the caller to end the application.
    if (!QFile::exists(m_dm->connection_ini_file)) {
        runConnectionDialog();
        ShowMessage(QStringLiteral("กรุณาปิดโปรแกรมแล้วเปิดใช้งานใหม่ !!"));
        m_endRequested = true;
        close();
        return;
    }

    // A failed connect is reported but does not stop the chain, so the settings dialog below can
    // still fix it.
    try {
        m_dm->CheckConnection();
    } catch (const DbError& e) {
        // The connect failed: say why, where and what to do, then offer the settings
        // dialog below.
        ShowErrorBox(e);
    }
    // A stored value other than N checks the box; a missing key is read as Y, which also checks
    // it.
    if (QFile::exists(m_siteCustomFile))
        Auto_close->setChecked(controlstore3->readString(QStringLiteral("BEGIN"),
                                                         QStringLiteral("Auto_close"),
                                                         QStringLiteral("Y")) != u"N");
    if (!m_dm->isConnected())
        runConnectionDialog();
    // A sign-in failure ends the chain here: Timer1 never starts, so the lists stay unloaded until
    // the settings button restarts recheck.
    try {
        check_QRL();
    } catch (const DbError& e) {
        if (!m_dm->isConnected())
            showNotConnected();
        ShowErrorBox(e);
        return;
    }
    Timer1.start();
}

// Panel 3 gets the name twice: from the callback before the session settings load, and from
// SignIn's return value. An unknown user leaves the panel empty.
void Tstart_f::check_QRL()
{
    statusPanel(3)->setText(
        SignIn(*m_dm, [this](const QString& name) { statusPanel(3)->setText(name); }));
}

// Runs only after a successful sign-in. It fills the status panels, dates the board today, and
// loads the ward and weekday tables, telling each tab that shows them.
void Tstart_f::Timer1Timer()
{
    Timer1.stop();
    BusyScope busy(this);
    const ConnectionSettings s = m_dm->currentSettings();
    statusPanel(1)->setText(s.server + QStringLiteral("/") + s.database);
    statusPanel(5)->setText(session().ComputerName + QStringLiteral(" | ") + session().HostAddress);
    Timer_start.start();
    m_board->date_select->setDate(Today());

    GetSQLData(QStringLiteral("select * from ward"), m_data.ward_cds);
    m_board->wardListReloaded();
    if (m_summary)
        m_summary->wardListReloaded();
    // A ward is chosen only when the query returned rows; an empty ward table leaves the board's
    // ward box empty.
    if (m_data.ward_cds.rowCount() > 0)
        m_board->ward_select->selectRow(0);

    GetSQLData(QStringLiteral("select * from oapp_week_day"), m_data.oapp_week_day_cds);
    m_admitDate = Today();
    if (m_summary) {
        m_summary->weekdayListReloaded();
        m_summary->setAdmitDates(m_admitDate);
    }
}

void Tstart_f::Timer_startTimer()
{
    Timer_start.stop();
    BusyScope busy(this);
    TakeConfigSnapshot(*m_dm);
    emit configured();
}

void Tstart_f::runConnectionDialog()
{
    TConnecting_F dialog(m_dm, this);
    ExecModal(&dialog);
}

void Tstart_f::cxButton_configClick()
{
    runConnectionDialog();
    recheck.start();
}

// closeEvent can arrive more than once, and m_closed runs FormClose only the first time.
void Tstart_f::closeEvent(QCloseEvent* e)
{
    if (!m_closed) {
        m_closed = true;
        RunHandler([this] { FormClose(); });
    }
    QMainWindow::closeEvent(e);
}

// The timers stop first so no start-up step runs after closing. controlstore3 exists only after
// recheckTimer has run, so a window closed earlier saves no Auto_close choice.
void Tstart_f::FormClose()
{
    recheck.stop();
    Timer1.stop();
    Timer_start.stop();
    if (m_summary)
        m_summary->Timer_sum.stop();
    if (controlstore3) {
        controlstore3->writeString(QStringLiteral("BEGIN"), QStringLiteral("Auto_close"),
                                   Auto_close->isChecked() ? QStringLiteral("Y")
                                                           : QStringLiteral("N"));
        controlstore3.reset();
    }
    if (!m_siteLinkFile.isEmpty())
        DeleteMatchingFiles(m_siteLinkFile);
}

} // namespace galloran
