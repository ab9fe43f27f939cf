#include "host/drop_target.h"
#include "host/qt/backend.h"
#include "host/qt/form_state.h"
#include "host/qt/widgets.h"

namespace host {

void RegisterDropTarget(Control dropTarget, std::int32_t windowHandle) {
    if (!qt::isCreated(dropTarget)) return;
    const Control* target = qt::controlOfHandle(windowHandle);
    QWidget* widget = target ? qt::widgetOf(*target) : nullptr;
    if (!widget) return;
    // A widget raises one drop target's event; registering again retargets it.
    if (auto* relay = widget->findChild<qt::DropRelay*>(QString(), Qt::FindDirectChildrenOnly))
        relay->setDropTarget(dropTarget);
    else
        new qt::DropRelay(dropTarget, widget);
}

}  // namespace host
