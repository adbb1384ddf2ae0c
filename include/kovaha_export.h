// SPDX-License-Identifier: LGPL-2.1-or-later
// Export marker of libkovahacore: everything else stays hidden.
#ifndef KOVAHA_EXPORT_H
#define KOVAHA_EXPORT_H

#define KOVAHA_EXPORT __attribute__((visibility("default")))

#endif
