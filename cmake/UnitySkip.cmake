# Sources compiled on their own, outside the unity batches (paths from the
# top of the tree). Add a file here only when renaming cannot fix its clash,
# for example a file that must see a header without a macro another file sets.
set(ZONE_UNITY_SKIP
)
