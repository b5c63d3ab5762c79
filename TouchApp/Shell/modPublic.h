#pragma once
// Global state of the touch program.
