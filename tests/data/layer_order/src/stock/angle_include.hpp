#pragma once

// A lower layer that names a higher one between angle brackets.
#include <app/session.hpp>
#include <vector>
