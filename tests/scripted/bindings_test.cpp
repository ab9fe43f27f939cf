/*
 * Checks the name-based event bindings through host::common::findHandler: every binding on both
 * forms must resolve, and a handler under the wrong event, or an unknown name, must fail with a
 * problem text that names it.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "host/common/bindings.h"
#include "resources/forms.h"

namespace {

// findHandler signals failure with std::monostate; the tests below expect the reason to be written
// into problem.
bool resolves(host::Event event, std::string_view name, std::string* problem) {
    return !std::holds_alternative<std::monostate>(host::common::findHandler(event, name, problem));
}

}  // namespace

// The real backends bind by these names when they build a window, and stop the
// program when one does not resolve: every binding of both forms must.
TEST(Bindings, EveryFormBindingResolves) {
    for (const host::FormData* form : {&form::mainWindow, &form::resultWindow}) {
        std::string problem;
        EXPECT_TRUE(resolves(form->event, form->handler, &problem)) << problem;
        for (const host::ControlData& control : form->controls) {
            // Controls with Event::None have no binding to resolve.
            if (control.event == host::Event::None) continue;
            EXPECT_TRUE(resolves(control.event, control.handler, &problem)) << control.name << ": " << problem;
        }
    }
}

TEST(Bindings, MisboundHandlersAreNamed) {
    // Each row is a name that does not exist, a real handler under an event it does not serve, or
    // Event::None.
    const struct {
        host::Event event;
        const char* handler;
    } rows[] = {
        {host::Event::Clicked, "OnNothingClicked"},
        {host::Event::Clicked, "OnResultTextWheel"},
        {host::Event::FilesDropped, "OnStartClicked"},
        {host::Event::WheelScrolled, "OnPictureFilesDropped"},
        {host::Event::None, "OnStartClicked"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.handler);
        std::string problem;
        EXPECT_FALSE(resolves(row.event, row.handler, &problem));
        // The message must name the handler so that a broken binding can be traced.
        EXPECT_NE(problem.find(row.handler), std::string::npos) << problem;
    }
}
