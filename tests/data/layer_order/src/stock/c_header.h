#pragma once

// A lower layer's .h header that includes a higher one.
#include "app/session.hpp"
