// The non-template parts of Boost.Asio and Boost.Beast, for their separate compilation mode.
#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
