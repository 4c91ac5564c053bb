// The QApplication of the toolkit tests, made once before the first test.
#include "QtTestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace lumidex::toolkit::testing {

namespace {

class QtEnvironment : public ::testing::Environment
{
public:
    // argc and argv are static because QApplication requires them to stay valid for its whole
    // lifetime.
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "toolkit_tests";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
    }

    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QApplication> m_application;
};

// Registering during static initialisation makes gtest call SetUp before the first test; gtest
// owns the environment from then on.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

std::unique_ptr<WindowImplBase> showWindow(const QString& layout, QSize size)
{
    auto window = std::make_unique<WindowImplBase>();
    window->create(layout, size);
    window->show();
    // Lets queued setters and relayouts run so callers inspect or grab a window that is fully laid
    // out.
    runPendingEvents();
    return window;
}

} // namespace lumidex::toolkit::testing
