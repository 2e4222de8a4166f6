#include "TestSupport.h"

#include "data/Seams.h"
#include "ui/ModalSeam.h"

#include "ui/GuardedApplication.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testsupport
{
QStringList& shownMessages()
{
    static QStringList list;
    return list;
}

void clearShownMessages()
{
    shownMessages().clear();
}

} // namespace testsupport

namespace
{
// Whatever a test replaces (clock, responders, print output...), the next test starts
// from the wiring of the program and of its suite (SetUpTestSuite runs before the first
// OnTestStart).
class SeamReset : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { galloran::MarkSeamsBaseline(); }
    void OnTestEnd(const ::testing::TestInfo&) override { galloran::ResetSeams(); }
};
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    // The program's data folder (the run record of the sticker runs) is the test's own.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    galloran::GuardedApplication app(argc, argv);
    galloran::InstallMessageBoxHandler();
    galloran::SetFallbackModalResponder([](QDialog* d) -> int {
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            testsupport::shownMessages().append(box->text());
            auto* def = box->defaultButton();
            if (def)
                return box->standardButton(def);
            return QMessageBox::Ok;
        }
        ADD_FAILURE() << "Unexpected modal dialog: " << d->metaObject()->className() << " "
                      << d->windowTitle().toStdString();
        return QDialog::Rejected;
    });
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SeamReset);
    return RUN_ALL_TESTS();
}
