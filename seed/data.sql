-- Shared reference data (data/data.jpg): the back office's category tree and
-- the option lists every account shares.
create table cate (
  id integer primary key autoincrement,
  txt text(255) check (length(txt) <= 255),
  lang smallint check (lang between -32768 and 32767),
  val text(50) check (length(val) <= 50),
  pathtxt text,
  fatherval text(50) check (length(fatherval) <= 50),
  attrjson text,
  isyz boolean not null default 0 check (isyz in (0, 1)),
  nam text,
  va text
);
create index cate_val on cate (val);
create index cate_fatherval on cate (fatherval);

create table valtxt (
  id integer primary key autoincrement,
  txt text(255) check (length(txt) <= 255),
  lang smallint check (lang between -32768 and 32767),
  val text(255) check (length(val) <= 255),
  "key" text(255) check (length("key") <= 255)
);
