#pragma once

// What the trigger key did.
enum class KeyState { pressed, released };
