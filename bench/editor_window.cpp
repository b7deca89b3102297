// The editor's side of startup_bench, `editor_window [FILE]`: the program's
// own start (window/start.h), without the system's requests to end, which no
// start in the bench reaches, and main()'s last catch; it ends once it is
// up. Without a file that is when its window is shown; with one, when the
// line-21 box of the load is shown over it, which then must have taken the
// file's levels (status 1 when it has not).
#include <optional>

#include <QMessageBox>
#include <QPushButton>

#include "bench/shown.h"
#include "window/form1.h"
#include "window/start.h"

int main(int argc, char* argv[])
{
    const bool withFile = argc > 1;
    const auto watch = [withFile](Form1& form) {
        new EndWhenShown(
            [&form, withFile](QWidget* window) -> std::optional<int> {
                if (!withFile)
                    return window == &form ? std::optional(0) : std::nullopt;
                if (!qobject_cast<QMessageBox*>(window))
                    return std::nullopt;
                return form.command2()->isEnabled() ? 0 : 1;
            },
            &form);
    };
    return Start(argc, argv, { .endRequests = false, .made = watch });
}
