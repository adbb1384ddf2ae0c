// SPDX-License-Identifier: LGPL-2.1-or-later
/* The truth values of the exported signatures; functions that take one test for TRUE (1).
 * Apart from the other types: only C++ signatures take one, and a C program often has its
 * own TRUE and FALSE. */
#ifndef KOVAHA_BOOL_H
#define KOVAHA_BOOL_H

#include "kovaha_c_compat.h"

typedef enum KOVAHA_ENUM_BASE { FALSE = 0, TRUE = 1 } BOOL;

KOVAHA_LAYOUT_ASSERT(sizeof(BOOL) == 4, "a truth value is 32 bits")

#endif /* KOVAHA_BOOL_H */
