#pragma once
// Runs the real main window against a private test database, with its own settings
// folder and temporary folder.
#include "TestSupport.h"

#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/IniFile.h"
#include "data/Notify.h"
#include "data/Session.h"
#include "kitchen/StartForm.h"
#include "kitchen/WindowRuns.h"
#include "kitchen/core/RunProtocol.h"
#include "kitchen/core/Weekday.h"
#include "reports/core/functions/ReportFunctions.h"
#include "reports/dialogs/DialogFunctions.h"
#include "ui/ModalSeam.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kitchentest
{

using testsupport::waitUntil;

// Where a person clicks to tick a check-box cell: the centre of its check indicator, as
// the view's style places it.
inline QPoint checkIndicatorCenter(QTableView* view, const QModelIndex& index)
{
    struct Options : QStyledItemDelegate {
        using QStyledItemDelegate::initStyleOption;
    };
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.widget = view;
    Options().initStyleOption(&option, index);
    return view->style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view)
        .center();
}

// Types text key by key as a keyboard does (QTest::keyClicks takes only Latin-1).
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Opens the window's tab with this caption as a person does, with a click on it, and
// returns the tab's content (the tabs after the board are built when first opened).
template <class Tab>
Tab* openTab(galloran::Tstart_f* window, const QString& caption)
{
    QTabBar* bar = window->cxPageControl1->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->tabText(i) == caption) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            return window->cxPageControl1->currentIndex() == i
                       ? window->cxPageControl1->widget(i)->findChild<Tab*>()
                       : nullptr;
        }
    }
    return nullptr;
}

class KitchenFixture : public ::testing::Test
{
protected:
    static QString dbName() { return testsupport::TestDb::defaultName(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        ASSERT_TRUE(m_temp.isValid());
        ASSERT_TRUE(m_data.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("TMPDIR", m_temp.path().toUtf8());
        // The kitchen store (SQLite by default) of this test alone.
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        galloran::ResetWindowStore();
        testsupport::TestDb::load(dbName());
        testsupport::clearShownMessages();
        galloran::session() = galloran::Session{};
        QApplication::setQuitOnLastWindowClosed(false);
        // As the program does at start: layouts call them, some with their dialogs.
        galloran::RegisterReportFunctions();
        galloran::RegisterDialogReportFunctions();
    }

    void TearDown() override
    {
        m_window.reset();
        galloran::ClearModalResponders();
        galloran::ResetWindowStore();
        delete galloran::TDSDM::instance();
    }

    QString tempDir() const { return m_temp.path() + QStringLiteral("/"); }
    QString settingsFile() const
    {
        return m_config.path() + QStringLiteral("/galloran/Kitchen-WIN32.INI");
    }

    void writeSettings()
    {
        const auto s = testsupport::TestDb::settings(dbName());
        QDir().mkpath(m_config.path() + QStringLiteral("/galloran"));
        testsupport::TestDb::writeSettingsFile(settingsFile(), s);
    }

    void writeAppLogin(const QString& user)
    {
        galloran::IniFile ini(tempDir() + QStringLiteral("AppLogin.INI"));
        ini.writeString("LOGIN", "USERNAME", user);
    }

    // A whole-ward sticker run of `wards` for the meal and day, printed on another PC and
    // recorded in the kitchen store the window reads.
    static void recordStickerRun(const QString& meal, const QDate& day, const QStringList& wards)
    {
        struct Elsewhere : galloran::PageSink {
            std::optional<QString> print(const galloran::PageModel&, const QString&) override
            {
                return QStringLiteral("KITCHEN2");
            }
        } sink;
        galloran::MealRunRequest request;
        request.meal = meal;
        request.weekday = galloran::WeekdayNumber(day);
        request.date = day;
        request.wards = galloran::WardsByCode(wards);
        galloran::RunContext ctx{galloran::WindowStore(), sink, QStringLiteral("KITCHEN2")};
        ASSERT_TRUE(galloran::RunStickers(ctx, request).printed);
    }

    QString sql(const QString& statement)
    {
        return testsupport::TestDb::rootSql(dbName(), statement);
    }

    // Shows the window and waits for the configuration snapshot (ready for work).
    galloran::Tstart_f* startWindow(bool waitReady = true)
    {
        m_window = std::make_unique<galloran::Tstart_f>();
        m_configured = 0;
        QObject::connect(m_window.get(), &galloran::Tstart_f::configured,
                         [this] { ++m_configured; });
        m_window->show();
        if (waitReady) {
            EXPECT_TRUE(waitUntil([this] { return m_configured > 0; }))
                << "start-up did not finish; messages: "
                << testsupport::shownMessages().join(" | ").toStdString();
        }
        return m_window.get();
    }

    std::unique_ptr<galloran::Tstart_f> m_window;
    int m_configured = 0;
    QTemporaryDir m_config;
    QTemporaryDir m_temp;
    QTemporaryDir m_data;
};

} // namespace kitchentest
