// Key index files: B-trees that order the records of a data file by a key. The record layer
// keeps them in step with the data (adding and removing the keys of records it adds, changes
// and deletes); programs search them to step through a file in key order.
//
// A key is K bytes (the index header's key length) and always ends with the 4-byte number of
// the data record it stands for, most significant byte first, so every key is unique and a
// found key names its record. Keys compare as unsigned byte strings. The node size is the
// record length of the index file in the FileHandleTable row of its handle.
//
// Every operation holds the lock of record 0 of the index file from start to end, waiting
// while another station holds it, so operations of different stations never interleave on one
// index. An index found damaged (a node or pointer that cannot be right, a failed transfer, no
// free node, the height passing its maximum) is marked so in its header; from then on updates
// refuse to work and searches answer KEY_FIND_DAMAGED until the index is rebuilt.
#pragma once

#include <cstdint>

// Results of ut_key_add and ut_key_remove (otherwise 0 or a service result).
constexpr int16_t KEY_NO_FREE_NODE = 31;
constexpr int16_t KEY_DAMAGED = 32;
constexpr int16_t KEY_NOT_PRESENT = 33;

// Results of ut_key_find other than a record number (also minus a service result).
constexpr int32_t KEY_FIND_DAMAGED = -32;
constexpr int32_t KEY_FIND_NONE = -33;

// Search modes of ut_key_find.
constexpr int16_t KEY_EXACT = 0;
constexpr int16_t KEY_NEXT = 1;
constexpr int16_t KEY_PREVIOUS = -1;

// Searches the index. The first `compare_length` bytes of `key` are the search key; the rest of
// the K bytes are set to 0 first (so a partial key sorts before every full key that begins with
// it). KEY_EXACT finds the first key that begins with those bytes, KEY_NEXT the first key
// greater than the whole key, KEY_PREVIOUS the last key smaller than it. The key found (all
// zeros when none) is copied into `key`. Returns its record number (> 0), KEY_FIND_NONE (also
// for an empty index), KEY_FIND_DAMAGED, or minus the service result when the header or a node
// cannot be read.
int32_t ut_key_find(void* key, int16_t compare_length, int16_t mode, int16_t handle);

// Adds a key of K bytes: 0; KEY_NO_FREE_NODE; KEY_DAMAGED (damaged, or the tree passed its
// maximum height: the key is in but the index is marked damaged); or a service result.
int16_t ut_key_add(const void* key, int16_t handle);

// Takes and gives back the index's header lock: a dead station's cut operation on the index is
// finished on the way (see key_journal.h). 0 or the lock's service result.
int16_t ut_key_settle(int16_t handle);

// Removes a key of K bytes: 0; KEY_NOT_PRESENT (no harm done); KEY_DAMAGED; or a service result.
int16_t ut_key_remove(const void* key, int16_t handle);
