#ifndef XMPTOOLKIT_XMP_EXPORT_H
#define XMPTOOLKIT_XMP_EXPORT_H

// Marks the functions and classes that the toolkit's shared library exports;
// everything else in it is built with hidden visibility.
#define XMPTK_API __attribute__((visibility("default")))

#endif
