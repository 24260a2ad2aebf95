#pragma once
// The one error the toolkit's containers raise: a stale iterator, an invalid entry or a key of
// the wrong kind. Messages are the containers' own texts.

#include <stdexcept>

class ECollectionException : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};
