#ifndef QELCORE_EXPORT_H
#define QELCORE_EXPORT_H

// Marks what the qelcore shared library exports; the rest stays hidden.
#define QELCORE_API __attribute__((visibility("default")))

#endif
