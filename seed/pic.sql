-- One seller account's local pictures and their picture-bank copies (data/<account>/pic.jpg).
create table pic (
  id integer primary key autoincrement,
  crc32 text(15) check (length(crc32) <= 15),
  serverpath text,
  filename text(20) check (length(filename) <= 20)
);
