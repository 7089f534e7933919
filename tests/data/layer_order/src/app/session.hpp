#pragma once

// A higher layer may include the lower ones, either way.
#include <stock/angle_include.hpp>
#include "stock/c_header.h"
