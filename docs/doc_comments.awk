# Doxygen input filter for the library's headers. The headers document their
# types and operations in plain // comments; this filter lets Doxygen read
# them as documentation:
#   - the comment block that opens a file describes the file;
#   - a comment block directly above a declaration documents it; above a run
#     of one-line declarations with no blank line between them (a list of
#     constants, a family of functions), it documents every one of them;
#   - a comment after a declaration on the same line ("int x;  // what")
#     documents that declaration;
#   - a file whose opening block begins "Name: ..." or "Name and Other: ..."
#     describes those classes: the block documents them too, where the class
#     has no comment of its own;
#   - section banners ("// ----" or "// ====" lines) and blocks followed by a
#     blank line, a preprocessor line or a closing brace stay plain comments.
# Comments already written for Doxygen (///, /** */) pass unchanged.
#
# platform/platform.h stands in for a desktop API, name for name and value for
# value, and is organised in titled sections (a banner line, then the title).
# There each section becomes a named group: its title documents the names it
# lists, and its own comments document the rest.

function is_comment(s) { return s ~ /^[ \t]*\/\// }
function is_banner(s) { return s ~ /^[ \t]*\/\/ *(---|===)/ }
function is_blank(s) { return s ~ /^[ \t]*$/ }
# Where the line's // comment starts, outside string and character literals;
# 0 when it has none.
function comment_start(s,    i, ch, quote) {
  quote = ""
  for (i = 1; i < length(s); i++) {
    ch = substr(s, i, 1)
    if (quote != "") {
      if (ch == "\\") i++
      else if (ch == quote) quote = ""
    } else if (ch == "\"" || ch == "'") {
      quote = ch
    } else if (ch == "/" && substr(s, i + 1, 1) == "/") {
      return i
    }
  }
  return 0
}
function code_part(s,    at) {  # the line without a trailing // comment
  at = comment_start(s)
  if (at == 0) return s
  s = substr(s, 1, at - 1)
  sub(/[ \t]+$/, "", s)
  return s
}
# Whether a declaration's code declares several names at once ("int a, b;").
function several_names(s) { return s !~ /[(<{]/ && s ~ /,/ }

# "T a, b = 1;" with comment x becomes "T a; /**< x */ T b = 1; /**< x */".
function split_names(c, text,    lead, body, parts, n, k, type, out, name) {
  lead = c
  sub(/[^ \t].*$/, "", lead)
  body = substr(c, length(lead) + 1)
  sub(/;[ \t]*$/, "", body)
  n = split(body, parts, ",")
  type = parts[1]
  sub(/[A-Za-z_][A-Za-z0-9_]*([ \t]*=.*)?$/, "", type)
  out = lead
  for (k = 1; k <= n; k++) {
    name = parts[k]
    sub(/^[ \t]+/, "", name)
    if (k == 1) name = substr(name, length(type) + 1)
    out = out (k > 1 ? " " : "") type name "; /**< " text " */"
  }
  return out
}

# Prints line n with a trailing comment turned into a member comment. A
# declaration of several names ("int a, b;  // what") is split so that the
# comment documents each name.
function emit_code(n, grouped,    s, c, at, lead, text) {
  s = line[n]
  at = comment_start(s)
  c = code_part(s)
  if (at == 0 || c ~ /^[ \t]*$/ || c !~ /[;,{}]$/ || substr(s, at, 3) == "///") {
    print s
    return
  }
  if (several_names(c) && c ~ /;[ \t]*$/) {
    # One declaration per name on the same line, each with the comment.
    text = substr(s, at + 2)
    sub(/^ /, "", text)
    gsub(/\*\//, "* /", text)
    print split_names(c, text)
    return
  }
  text = substr(s, at + 2)
  sub(/^ /, "", text)
  s = substr(s, 1, at - 1) "///< " text
  # A comment of one punctuation character (the character a key code stands
  # for) is shown as code, so Markdown does not read it as a list marker.
  if (match(s, /\/\/\/< [^A-Za-z0-9 ]$/)) {
    text = substr(s, RSTART + 5, 1)
    if (text == "<") text = "\\&lt;"
    if (text == "&") text = "\\&amp;"
    s = substr(s, 1, RSTART + 4) "<tt>" text "</tt>"
  }
  print s
}

# Prints the comment lines a..b, as documentation when `doc` is set.
function emit_block(a, b, doc,    i, lead, text) {
  for (i = a; i <= b; i++) {
    if (doc && line[i] !~ /^[ \t]*\/\/\//) {
      lead = line[i]
      sub(/\/\/.*/, "", lead)
      text = line[i]
      sub(/^[ \t]*\/\//, "", text)
      print lead "///" text
    } else {
      print line[i]
    }
  }
}

# The last line of the run of declarations starting at n, with no blank line
# or comment between them, and their number in `run_count`. A declaration may
# go over several lines inside its parentheses; a body over several lines ends
# the run.
function declaration_run(n,    k, c, depth, last) {
  run_count = 0
  depth = 0
  last = n
  for (k = n; k <= total; k++) {
    c = code_part(line[k])
    if (is_blank(line[k]) || is_comment(line[k]) || c ~ /^[ \t]*#/ || c ~ /^[ \t]*}/) break
    if (c ~ /^[ \t]*(public|private|protected):/) break
    if (c ~ /{/ && c !~ /}/) break
    depth += gsub(/\(/, "(", c) - gsub(/\)/, ")", c)
    if (depth > 0) continue
    # Each ends with ";", an enumerator with ",", a one-line body with "}".
    if (c !~ /;[ \t]*$/ && c !~ /,[ \t]*$/ && c !~ /{.*}[ \t]*$/) break
    run_count++
    last = k
  }
  return last
}

{ line[++total] = $0 }

END {
  seen_code = 0
  sections = FILENAME ~ /platform\/platform\.h$/
  in_section = 0
  i = 1
  while (i <= total) {
    if (sections && in_section && (is_banner(line[i]) || line[i] ~ /^}[ \t]*(\/\/.*)?$/)) {
      print "///@}"
      in_section = 0
    }
    if (is_banner(line[i])) {
      print line[i]
      i++
      if (sections && i <= total && is_comment(line[i]) && !is_banner(line[i])) {
        title = line[i]
        sub(/^[ \t]*\/\/ */, "", title)
        print "/// @name " title
        i++
        while (i <= total && is_comment(line[i]) && !is_banner(line[i])) {
          emit_block(i, i, 1)
          i++
        }
        print "///@{"
        in_section = 1
      }
      continue
    }
    if (is_comment(line[i])) {
      j = i
      while (j + 1 <= total && is_comment(line[j + 1]) && !is_banner(line[j + 1])) j++
      nxt = j + 1 <= total ? line[j + 1] : ""
      if (!seen_code && !file_done) {
        file_done = 1
        file_first = i
        file_last = j
        named = line[i]
        sub(/^[ \t]*\/\/ */, "", named)
        if (named ~ /^[A-Za-z0-9_]+( and [A-Za-z0-9_]+)?:/) {
          sub(/:.*$/, "", named)
          gsub(/ and /, " ", named)
          split(named, described, " ")
          for (n in described) file_names[described[n]] = 1
        }
        print "/// @file"
        emit_block(i, j, 1)
        i = j + 1
        continue
      }
      if (j + 1 > total || is_blank(nxt) || nxt ~ /^[ \t]*#/ || nxt ~ /^[ \t]*}/ ||
          is_banner(nxt)) {
        emit_block(i, j, 0)
        i = j + 1
        continue
      }
      last = declaration_run(j + 1)
      if (run_count >= 2 && !in_section) {
        lead = line[i]
        sub(/\/\/.*/, "", lead)
        print lead "///@{"
        emit_block(i, j, 1)
        for (k = j + 1; k <= last; k++) emit_code(k, 1)
        print lead "///@}"
        i = last + 1
      } else {
        emit_block(i, j, 1)
        i = j + 1
      }
      continue
    }
    if (!is_blank(line[i]) && line[i] !~ /^[ \t]*#/) seen_code = 1
    # An undocumented class that the file's opening block describes.
    if (match(line[i], /^(class|struct) [A-Za-z0-9_]+/) && line[i] !~ /;[ \t]*$/) {
      cls = substr(line[i], RSTART, RLENGTH)
      sub(/^(class|struct) /, "", cls)
      if (cls in file_names && !is_comment(line[i - 1])) emit_block(file_first, file_last, 1)
    }
    emit_code(i, in_section)
    i++
  }
  if (in_section) print "///@}"
}
