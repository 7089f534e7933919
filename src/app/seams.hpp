#pragma once

// Former home of the stock and holder entry points; they now live with their subsystems.
// Include these headers directly in new code.

#include "stock/stock_commands.hpp"
#include "tools/holder_sections.hpp"
