// The one kind of failure of the key routes: a route that cannot be set up, or a key event that cannot be
// sent, with the reason in what().
#pragma once

#include <stdexcept>

class KeyRouteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
