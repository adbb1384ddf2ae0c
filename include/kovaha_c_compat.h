// SPDX-License-Identifier: LGPL-2.1-or-later
/* What lets one declaration of a type of the interface serve C and C++ alike: the fixed
 * underlying type of an enumeration (C++ only; in C every enumeration of the interface is
 * an int) and a layout assertion beside the declaration it guards. */
#ifndef KOVAHA_C_COMPAT_H
#define KOVAHA_C_COMPAT_H

#ifdef __cplusplus
/* typedef enum KOVAHA_ENUM_BASE { ... } NAME; a caller's out-of-range value is then defined. */
#define KOVAHA_ENUM_BASE : int
#else
#define KOVAHA_ENUM_BASE
#endif

/* KOVAHA_LAYOUT_ASSERT(condition, message) at file scope, with no semicolon after it. C99 has
 * no static assertion; the same layout is checked there by every C11 and C++ build. */
#if defined(__cplusplus)
#define KOVAHA_LAYOUT_ASSERT(condition, message) static_assert(condition, message);
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define KOVAHA_LAYOUT_ASSERT(condition, message) _Static_assert(condition, message);
#else
#define KOVAHA_LAYOUT_ASSERT(condition, message)
#endif

#endif /* KOVAHA_C_COMPAT_H */
