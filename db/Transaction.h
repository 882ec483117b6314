// Transaction: an all-or-nothing scope on a connection. It begins a transaction unless the
// caller already holds one (then the caller's transaction decides), and rolls back when it
// is left without commit(), so an error on the way keeps what was stored before the scope.
#pragma once

#include "db/Connection.h"

namespace db {

class Transaction {
public:
    explicit Transaction(Connection& connection) : connection_(connection) {
        owner_ = !connection_.inTransaction();
        if (owner_) connection_.beginTransaction();
    }
    ~Transaction() {
        if (!owner_ || committed_) return;
        try {
            if (connection_.inTransaction()) connection_.rollback();
        } catch (...) {
            // The error that ended the scope is the one the caller must see.
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        if (owner_) connection_.commit();
        committed_ = true;
    }

private:
    Connection& connection_;
    bool owner_ = false;
    bool committed_ = false;
};

}  // namespace db
