#pragma once

// How a step's breadcrumb in the wizard's header is drawn, by where it lies from the step shown.
enum class BreadcrumbState {
    earlier,
    current,
    later,
};
