#pragma once

// Symbols of libqovQueryObj that clients may use; everything else is hidden.
#if defined(QOVQUERYOBJ_BUILD)
#define QOVQUERYOBJ_EXPORT __attribute__((visibility("default")))
#else
#define QOVQUERYOBJ_EXPORT
#endif
