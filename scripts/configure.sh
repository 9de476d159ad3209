# The release tree's one configuration, which scripts/run.sh and
# scripts/test.sh both use: neither switches an option the other set, so
# neither rebuilds what the other built. Sourced, with $root set; it defines
# `launcher`, `configure` and `release_options`.

# ccache, where installed, keeps compiled files for the next run in its own
# folder outside the checkout (~/.cache/ccache unless configured otherwise);
# CCACHE_DISABLE=1 builds everything afresh.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

configure() {  # <build dir> [cmake options...]
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
}

# CI leaves the benchmarks out of its release build to keep within its time,
# and compiles the libraries in batches, which takes about half the processor
# time off them. Run by hand, the release tree has the benchmarks, so they
# still compile with every change of the test command, and compiles each
# library file alone, which shows that it includes what it uses.
bench=ON
batch=OFF
if [ -n "${CI:-}" ]; then
  bench=OFF
  batch=ON
fi
release_options=(-DCMAKE_BUILD_TYPE=Release -DTAVI_BENCH=$bench -DTAVI_BATCH_LIBS=$batch)
