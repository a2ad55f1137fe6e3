#pragma once

// The pages of the desktop's settings that a permission is granted on.
enum class SystemSettingsPane {
    accessibility,
    microphone,
};
