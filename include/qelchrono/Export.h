#ifndef QELCHRONO_EXPORT_H
#define QELCHRONO_EXPORT_H

// The one export macro of the library: classes and functions marked with it
// are visible outside libqelchrono; everything else is hidden.
#define QELCHRONO_API __attribute__((visibility("default")))

#endif
