// Defines the standard members of a table module from its accessor:
// TG_DEFINE_MEMBERS(db_conn_, conn) makes db_conn_init() ... db_conn_write().
// For the .cpp files of the table modules only.
#pragma once

#define TG_DEFINE_MEMBERS(p, A) \
    int p##init() {             \
        return A::init();       \
    }                           \
    int p##close() {            \
        return A::close();      \
    }                           \
    int p##setkey(int k) {      \
        return A::setkey(k);    \
    }                           \
    int p##getcur() {           \
        return A::getcur();     \
    }                           \
    int p##seterror() {         \
        return A::seterror();   \
    }                           \
    int p##verify(int r) {      \
        return A::verify(r);    \
    }                           \
    int p##pos() {              \
        return A::pos();        \
    }                           \
    int p##setcur(int n) {      \
        return A::setcur(n);    \
    }                           \
    int p##find() {             \
        return A::find();       \
    }                           \
    int p##read() {             \
        return A::read();       \
    }                           \
    int p##next() {             \
        return A::next();       \
    }                           \
    int p##prev() {             \
        return A::prev();       \
    }                           \
    int p##start() {            \
        return A::start();      \
    }                           \
    int p##delete () {          \
        return A::del();        \
    }                           \
    int p##write() {            \
        return A::write();      \
    }
