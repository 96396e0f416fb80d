#ifndef QELMEDIA_EXPORT_H
#define QELMEDIA_EXPORT_H

// Marks what the qelmedia shared library exports; the rest stays hidden.
#define QELMEDIA_API __attribute__((visibility("default")))

#endif
