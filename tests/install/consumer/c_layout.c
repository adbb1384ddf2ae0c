// SPDX-License-Identifier: LGPL-2.1-or-later
/* The C header's types as a C unit sees them. */
#include "c_layout.h"

const long c_layout[] = {C_LAYOUT(C_LAYOUT_ENTRY)};
