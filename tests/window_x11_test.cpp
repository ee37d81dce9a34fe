// The main window on a real X server, where the offscreen platform shows nothing: the browser pane's
// first opening keeps the window's X window, so nothing flickers and a close asked for meanwhile ends
// the program. ctest runs it under xvfb-run.
#include "support/test_pictures.h"
#include "support/test_program.h"

#include "app/form1.h"
#include "pictures/browser_pane.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

// Under AddressSanitizer: Qt WebEngine's own Chromium code frees some of its objects through a type of
// another size, which the sanitizer reports inside that library.
extern "C" __attribute__((used)) const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}

namespace {

// What a window manager sends when the user closes a window: WM_DELETE_WINDOW, to that X window.
void askToClose(WId window) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> x(xcb_connect(nullptr, nullptr),
                                                                         &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(x.get()), 0);
    const auto atom = [&](const char* name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(x.get(), xcb_intern_atom(x.get(), 0, uint16_t(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_NONE);
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Checked: the server has queued the message for the program before this returns.
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(x.get(), xcb_send_event_checked(x.get(), 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                                          reinterpret_cast<const char*>(&event))),
        &std::free);
    ASSERT_EQ(error, nullptr);
}

} // namespace

TEST(BrowserPaneOnX, FirstOpeningKeepsTheWindowAndACloseMeanwhileEndsTheProgram) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under an X server";
    const struct {
        const char* what;
        std::function<void(BrowserPane&)> open;
    } openings[] = {
        {"Help", [](BrowserPane& pane) { pane.help(); }},
        {"View in Browser", [](BrowserPane& pane) { pane.ImageBowse_Click(); }},
    };
    for (const auto& opening : openings) {
        SCOPED_TRACE(opening.what);
        TestProgram program;
        program.addPicture(QStringLiteral("Garden"), testpics::encode(testpics::pattern(120, 90), "png"),
                           QStringLiteral("PNG"));
        program.start();
        const QPointer<Form1> form = &program.form();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.data()));
        const WId window = form->winId();

        askToClose(window);
        opening.open(form->browserPane());
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->browserPane().isPaneVisible());
        EXPECT_EQ(form->winId(), window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !program.exitCodes().empty(); }, 20000));
        EXPECT_EQ(program.exitCodes().size(), 1u);
    }
}
