# Sourced by the benchmarks' run.sh: program folders on the generated
# restaurant. Needs BUILD (the build folder).

# A program folder of its own: the site files of the build, no binaries, no database.
program_folder() {
  mkdir -p "$1/Data"
  for f in "$BUILD"/bin/*; do
    case "$(basename "$f")" in Data | *.so) continue ;; esac
    [ -f "$f" ] && [ -x "$f" ] && continue
    cp -r "$f" "$1/"
  done
  cp "$BUILD/bin/Data/demo.sql" "$1/Data/"
}

# scale_folder sqlite|postgres <folder>: a program folder whose MAIN.INI
# names the restaurant at scale, loaded fresh (PostgreSQL: the database
# qov_scale on the server scripts/pg-test-server.sh started).
scale_folder() {
  program_folder "$2"
  if [ "$1" = sqlite ]; then
    "$BUILD/tools/qovScaleData" sqlite "$2/Data/QOV_DB.db" --demo "$2/Data/demo.sql" --pictures-dir "$2"
    printf '[Connection]\r\nProvider=QSQLITE\r\nDataSource=Data/QOV_DB.db\r\n' >"$2/MAIN.INI"
  else
    "$BUILD/tools/qovScaleData" postgres qov_scale --replace --host "$QOV_TEST_PG_HOST" \
      --port "${QOV_TEST_PG_PORT:-5432}" --user "${QOV_TEST_PG_USER:-$USER}" --demo "$2/Data/demo.sql" \
      --pictures-dir "$2"
    printf '[Connection]\r\nProvider=QPSQL\r\nDataSource=%s:%s\r\nInitialCatalog=qov_scale\r\nUserID=%s\r\n' \
      "$QOV_TEST_PG_HOST" "${QOV_TEST_PG_PORT:-5432}" "${QOV_TEST_PG_USER:-$USER}" >"$2/MAIN.INI"
  fi
}
