# fish completion for ledgerlift: the options of `ledgerlift --help` and their
# fixed values, statement files and the outputs a conversion writes (fish
# itself knows that after -- come only file names).

complete -c ledgerlift -s h -l help -d 'Show the help text'
complete -c ledgerlift -l version -d 'Show the version'
complete -c ledgerlift -s o -l output -r -F -d 'Write to FILE ("-" for standard output)'
complete -c ledgerlift -s f -l format -x -a 'csv posh mint xls xlsx pdf json ledger hledger beancount' -d 'The output format'
complete -c ledgerlift -l section -x -a 'transactions categories memorized' -d 'The section to write'
complete -c ledgerlift -l date-format -x -d 'The date pattern, e.g. yyyy-mm-dd'
complete -c ledgerlift -l currency-format -x -d 'The amount pattern, e.g. 0.00;-0.00'
complete -c ledgerlift -l shares-format -x -d 'The share quantity pattern, e.g. 0.0000'
complete -c ledgerlift -l qif-dates -x -a 'mdy dmy ymd' -d 'How QIF dates read'
complete -c ledgerlift -l no-header -d 'No line of column names'
complete -c ledgerlift -l clean -d 'Clean values instead of quoting them'
complete -c ledgerlift -l fix-references -d 'Put R in front of references'
complete -c ledgerlift -l language -x -a 'de en en-ca es fr it pl pt ru uk' -d 'Messages and column names in this language'
complete -c ledgerlift -l config -r -F -d 'Read the settings from FILE (never written)'
complete -c ledgerlift -l input-kind -x -a 'ofx qif' -d 'The kind of standard input'
complete -c ledgerlift -s q -l quiet -d 'No progress line, no warnings and no information'
complete -c ledgerlift -l verbose -d 'Information too: statements that follow each other'
complete -c ledgerlift -l strict -d "A reader's warning fails its input"
complete -c ledgerlift -l notes-json -d "The readers' notes as JSON lines on standard error"
complete -c ledgerlift -l columns -x -d 'The columns, by name and in order (help lists them)'
complete -c ledgerlift -l preset -x -a 'qbo3 qbo4 xero wave' -d 'The layout an accounting program imports'
complete -c ledgerlift -l split-by -x -a 'account file' -d 'One output per account or per input file'
complete -c ledgerlift -l typed-cells -d 'Workbook cells of numbers and dates hold numbers and dates'
complete -c ledgerlift -l bom -d 'Begin CSV files with a UTF-8 byte-order mark'
complete -c ledgerlift -l accounts -r -F -d "The journals' account names (an INI file)"
complete -c ledgerlift -l keep-duplicates -d 'Keep the transactions an earlier input already held'
complete -c ledgerlift -l summary -d 'A summary per account instead of the rows'
